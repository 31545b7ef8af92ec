#include "tarvoviewer.h"
#include "ui_tarvoviewer.h"

#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QStatusBar>
#include <QStyleFactory>
#include <QToolButton>

TarvoViewer::TarvoViewer(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_TarvoViewer)
{
    ui->setupUi(this);

    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStringLiteral("Fusion"));

    // An unreadable style sheet file simply gives an empty style sheet.
    QFile styleFile(userFile(QStringLiteral("stylesheet.qss")));
    styleFile.open(QIODevice::ReadOnly | QIODevice::Text);
    qApp->setStyleSheet(QString::fromUtf8(styleFile.readAll()));

    auto *aboutButton = new QToolButton(this);
    aboutButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aboutButton->setDefaultAction(ui->actionAboutTarvo);
    aboutButton->setStyleSheet(QStringLiteral("background: lightGreen; font: bold;"));
    aboutButton->setMinimumSize(100, 18);
    aboutButton->setGeometry(0, 0, 100, 18);
    ui->statusbar->addPermanentWidget(aboutButton, 0);
    ui->statusbar->showMessage(QStringLiteral("No Workspace loaded"));

    // Visible before the slower steps below.
    show();
    QCoreApplication::processEvents();

    addAction(ui->actionSearchElements);
    setAcceptDrops(true);

    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        openFile(args.at(1));
}

TarvoViewer::~TarvoViewer()
{
    delete ui;
}

void TarvoViewer::openFile(const QString &fileName)
{
    qWarning() << "openFile: opening workspaces is not available in this build, not opening" << fileName;
}
