/*
 * Keeps a tree of window titles and turns a click on one into raising that window or asking for it
 * to be opened again. Entries hold text alone, no pointer to a window, so a click searches the
 * application's top-level windows for the title. An entry can therefore outlive its window, and a
 * changed window title has to be passed to renameEntry for the click to find it.
 */
#include "tarvostackedwidget.h"

#include "ui_tarvostackedwidget.h"

#include "plot/guardedentry.h"

#include <QApplication>
#include <QDebug>
#include <QTreeWidgetItem>

TarvoStackedWidget::TarvoStackedWidget(QWidget *parent) : QDialog(parent), ui(new Ui_TarvoStackedWidget)
{
    ui->setupUi(this);
    connect(this, &QDialog::rejected, this, &TarvoStackedWidget::clearList);
}

// Defined here, where Ui_TarvoStackedWidget is complete, because unique_ptr needs the full type to
// delete it.
TarvoStackedWidget::~TarvoStackedWidget() = default;

void TarvoStackedWidget::addWidget(QWidget *w)
{
    if (!w)
        return;
    const QString title = w->windowTitle();
    if (ui->treeWidget->findItems(title, Qt::MatchExactly, 0).isEmpty())
        ui->treeWidget->addTopLevelItem(new QTreeWidgetItem(QStringList(title)));
    emit widgetAdded(w);
}

QStringList TarvoStackedWidget::titles() const
{
    QStringList out;
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i)
        out << ui->treeWidget->topLevelItem(i)->text(0);
    return out;
}

void TarvoStackedWidget::renameEntry(const QString &from, const QString &to)
{
    const QList<QTreeWidgetItem *> found = ui->treeWidget->findItems(from, Qt::MatchExactly, 0);
    if (found.isEmpty() || from == to)
        return;
    // With A and B both listed, renaming A to B deletes A's item, which also takes it out of the
    // tree, so B stays listed once.
    if (ui->treeWidget->findItems(to, Qt::MatchExactly, 0).isEmpty())
        found.first()->setText(0, to);
    else
        delete found.first();
}

void TarvoStackedWidget::removeEntry(const QString &title)
{
    qDeleteAll(ui->treeWidget->findItems(title, Qt::MatchExactly, 0));
}

void TarvoStackedWidget::clearList()
{
    ui->treeWidget->clear();
}

void TarvoStackedWidget::on_treeWidget_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    guardedEntry("TarvoStackedWidget::on_treeWidget_itemClicked", [&] {
        if (!item)
            return;
        const QString text = item->text(0);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == text) {
                w->raise();
                return;
            }
        }
        // The window is gone: its title names the element in its fifth word.
        const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
        // "Characteristics C1 of element E7" gives five parts, and index 4 is "E7".
        if (parts.size() < 5)
            return;
        const QString elename = parts.at(4);
        qDebug() << "stacked widget tries to open characterictics for" << elename;
        emit openCharacteristics(elename);
    });
}
