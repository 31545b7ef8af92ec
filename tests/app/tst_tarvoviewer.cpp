// The main window as the start-up builds it, before any workspace is opened.
// The application gets two file arguments: only the first is opened.

#include "app/tarvoviewer.h"

#include "logcapture.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "testfiles.h"
#include "services/units.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

const char kFirstFile[] = "/data/ws/case/first.geom";
const char kSecondFile[] = "/data/ws/case/second.geom";
const QByteArray kStyleSheet = "QStatusBar { color: #123456; }\n";

} // namespace

class tst_tarvoviewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<TarvoViewer> m_window;
    QStringList m_constructionWarnings;

    // What the window looked like when it began to read the general settings.
    struct AtSettings
    {
        int reads = 0;
        bool windowVisible = false;
        QString statusMessage;
        bool unitsEmpty = false;
    } m_atSettings;

private slots:
    void initTestCase()
    {
        // The program's directory with its user folder, fixed before anything
        // asks for the home directory.
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("user")));
        QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/stylesheet.qss"), kStyleSheet));
        QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/generalsettings.csv"),
                          "# window test settings\n"
                          "use comma;general;bool;0;1;\n"
                          "window test key;user keys;string;hello;;\n"));
        qputenv("TARVOHOME", QFile::encodeName(m_home.path()));

        QVERIFY(defaultUnit(QStringLiteral("pset")).isEmpty());
        const QMetaObject::Connection watch = QObject::connect(
            TarvoMsg::logger(), &TarvoMsg::TarvoLogger::msgConsole, [this](const QString &line) {
                if (!line.contains(QStringLiteral("Trying to (re)load general settings file")))
                    return;
                ++m_atSettings.reads;
                const QWidgetList tops = QApplication::topLevelWidgets();
                for (QWidget *w : tops) {
                    if (auto *viewer = qobject_cast<TarvoViewer *>(w)) {
                        m_atSettings.windowVisible = viewer->isVisible();
                        m_atSettings.statusMessage = viewer->statusBar()->currentMessage();
                    }
                }
                m_atSettings.unitsEmpty = defaultUnits().empty();
            });
        LogCapture log;
        m_window = std::make_unique<TarvoViewer>();
        m_constructionWarnings = log.texts(QtWarningMsg);
        QObject::disconnect(watch);
    }

    void cleanupTestCase() { m_window.reset(); }

    // The window is on screen with its status before the slower steps; the
    // settings are read once, before the unit tables are filled.
    void constructionOrder()
    {
        QCOMPARE(m_atSettings.reads, 1);
        QVERIFY(m_atSettings.windowVisible);
        QCOMPARE(m_atSettings.statusMessage, QStringLiteral("No Workspace loaded"));
        QVERIFY(m_atSettings.unitsEmpty);
    }

    void windowIsShownWithItsStatus()
    {
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarvo Reader"));
        QCOMPARE(m_window->size(), QSize(1200, 900));
        QVERIFY(!m_window->windowIcon().isNull());
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("No Workspace loaded"));
        QVERIFY(m_window->acceptDrops());

        const QList<QToolButton *> buttons = m_window->statusBar()->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 1);
        QToolButton *about = buttons.first();
        QVERIFY(about->isVisible());
        QCOMPARE(about->text(), QStringLiteral("Get TARVO-G !"));
        QCOMPARE(about->toolTip(), QStringLiteral("Get Tarvo-G"));
        QCOMPARE(about->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QCOMPARE(about->defaultAction(), m_window->findChild<QAction *>(QStringLiteral("actionAboutTarvo")));
        QCOMPARE(about->minimumSize(), QSize(100, 18));
        QCOMPARE(about->styleSheet(), QStringLiteral("background: lightGreen; font: bold;"));
    }

    void formIsInPlace()
    {
        QStringList menus;
        const QList<QAction *> barActions = m_window->menuBar()->actions();
        for (QAction *a : barActions)
            menus << a->text();
        QCOMPARE(menus, (QStringList{"File", "View", "Info"}));
        auto *hint = m_window->findChild<QLabel *>(QStringLiteral("initLabel"));
        QVERIFY(hint);
        QCOMPARE(m_window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
        QVERIFY(hint->text().contains(QStringLiteral("Ctrl+O")));
        QVERIFY(hint->text().contains(QStringLiteral("to open a Geom or Scen file")));
        auto *search = m_window->findChild<QAction *>(QStringLiteral("actionSearchElements"));
        QVERIFY(search);
        QVERIFY(m_window->actions().contains(search));
        QCOMPARE(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    }

    // The form's actions, with their embedded icons found.
    void formActions_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip"); // empty: the text serves as tool tip
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("hasIcon");

        QTest::newRow("search") << "actionSearchElements" << "SearchElements" << "" << "Ctrl+F" << true;
        QTest::newRow("metadata") << "actionMetadataTable" << "Metadata Table" << "" << "" << false;
        QTest::newRow("about") << "actionAboutTarvo" << "Get TARVO-G !" << "Get Tarvo-G" << "" << true;
        QTest::newRow("open") << "actionOpen" << "Open Geom or Scen" << "Open Geom or Scen File"
                              << "Ctrl+O" << true;
        QTest::newRow("exit") << "actionExit" << "Exit" << "" << "" << true;
        QTest::newRow("element table") << "actionElement_Table" << "Element Table" << "" << "" << false;
    }

    void formActions()
    {
        QFETCH(QString, object);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, shortcut);
        QFETCH(bool, hasIcon);

        auto *action = m_window->findChild<QAction *>(object);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        if (!toolTip.isEmpty())
            QCOMPARE(action->toolTip(), toolTip);
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(!action->icon().isNull(), hasIcon);
        if (hasIcon)
            QVERIFY(!action->icon().pixmap(QSize(16, 16)).isNull());
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("actions"); // "-" for a separator

        QTest::newRow("File") << "menuFile" << QStringList{"actionOpen", "actionExit"};
        QTest::newRow("View") << "menuView" << QStringList{};
        QTest::newRow("Info") << "menuInfo"
                              << QStringList{"actionElement_Table", "actionMetadataTable", "-",
                                             "actionAboutTarvo"};
    }

    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, actions);
        auto *m = m_window->findChild<QMenu *>(menu);
        QVERIFY(m);
        QStringList names;
        const QList<QAction *> inMenu = m->actions();
        for (QAction *a : inMenu)
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(names, actions);
    }

    void styleAndStyleSheetApplied()
    {
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kStyleSheet));
        if (QStyleFactory::keys().contains(QStringLiteral("Fusion"))) {
            // The style sheet wraps the style; without it the base shows.
            qApp->setStyleSheet(QString());
            const QString base = QApplication::style()->objectName().toLower();
            qApp->setStyleSheet(QString::fromUtf8(kStyleSheet));
            QCOMPARE(base, QStringLiteral("fusion"));
        }
    }

    void settingsAndUnitsLoaded()
    {
        // Built-in settings, then the user file over them.
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("use comma")), QStringLiteral("0"));
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("window test key")), QStringLiteral("hello"));
        // The user file replaces the embedded one (which says 20): built-in value.
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("pixtest delay")), QStringLiteral("100"));
        QCOMPARE(defaultUnit(QStringLiteral("pset")), QStringLiteral("[bar]"));
        QCOMPARE(conventionUnit(QStringLiteral("tset")), QStringLiteral("[C]"));
        QCOMPARE(int(defaultUnits().size()), 140);
    }

    void commandLineOpensOnlyTheFirstFile()
    {
        const QStringList opened = m_constructionWarnings.filter(QStringLiteral("openFile"));
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened.first().contains(QStringLiteral("\"%1\"").arg(QLatin1String(kFirstFile))),
                 qPrintable(opened.first()));
        QVERIFY(m_constructionWarnings.filter(QLatin1String(kSecondFile)).isEmpty());
        // Nothing was loaded: the window stays as it was.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("No Workspace loaded"));
    }
};

int main(int argc, char *argv[])
{
    // The application's own command line: program, then two files.
    std::vector<char *> appArgv(argv, argv + argc);
    static char first[] = "/data/ws/case/first.geom";
    static char second[] = "/data/ws/case/second.geom";
    appArgv.insert(appArgv.begin() + 1, {first, second});
    appArgv.push_back(nullptr);
    int appArgc = argc + 2;
    QApplication app(appArgc, appArgv.data());
    tst_tarvoviewer tc;
    // QtTest parses the arguments that ctest gave.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tarvoviewer.moc"
