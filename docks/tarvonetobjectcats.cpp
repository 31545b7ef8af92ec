/*
 * Keeps element categories in a five-column table and turns that table into a CatMap for the
 * receivers of catChanged. Rows come from the categories file, the Add button or the search slots,
 * and most changes end in apply(), which emits a fresh map, fits and sorts the table and shows the
 * applied icon. Code that fills rows switches sorting off first, because a sorted table moves a
 * row as soon as its name cell is set; fitAndSort() or the reader switches it on again. Row
 * numbers are therefore good only until the next sort. Any cell change, by the user or by code,
 * shows the pending icon until the next apply().
 */
#include "tarvonetobjectcats.h"
#include "ui_tarvonetobjectcats.h"

#include "services/fileaccess.h"
#include "services/safewrite.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextStream>

namespace {

// This name is the only thing that identifies the fixed row: it is searched for by it after
// sorting, and saving skips every row that bears it.
const QString fromSearchName = QStringLiteral("fromSearch");
const QString reportMark = QStringLiteral("[x]");
// A value cell containing this text, in exactly this case, is sent as a formula instead of a plain
// value.
const QString formulaPlaceholder = QStringLiteral("@ELE");
const QString vecTableTitle = QStringLiteral("Table of Vector Values");
const QString pendingIcon =
    QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/actions/agt_update_recommended1");
const QString appliedIcon =
    QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/actions/agt_update_misc");

// Category, name, type, property, and value or formula. The search slots deal in the last four,
// hence the many columnCount - 1.
constexpr int columnCount = 5;

QString cellText(const QTableWidget *table, int row, int column)
{
    // item() gives null for a cell that was never set, so such a cell reads as empty text.
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// A cell of the table, created when missing.
QTableWidgetItem *cellAt(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // The table takes ownership of the item, so nobody else may delete it.
        table->setItem(row, column, item);
    }
    return item;
}

// A saved cell may hold no field separator and no line break: read back,
// the text after it would be lost or become a category of its own.
bool breaksFileLine(const QString &text)
{
    return text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('\n'))
           || text.contains(QLatin1Char('\r'));
}

} // namespace

TarvoNetObjectCats::TarvoNetObjectCats(QWidget *parent)
    : QDockWidget(parent), ui(new Ui_TarvoNetObjectCats)
{
    // Registers the type by name so that catChanged can also carry a CatMap through a queued
    // connection.
    qRegisterMetaType<CatMap>("CatMap");
    ui->setupUi(this);
    readCategoriesFile();
    ui->tableWidget->sortByColumn(0, Qt::AscendingOrder);
    // Connected only after the first filling, so the cells set by the constructor do not reach the
    // pending icon. Later fillings do, and apply() sets the icon back.
    connect(ui->tableWidget, &QTableWidget::cellChanged, this,
            &TarvoNetObjectCats::on_informOnNecessaryUpdate);
}

TarvoNetObjectCats::~TarvoNetObjectCats()
{
    delete ui;
}

// ---------------------------------------------------------------------------
// Table helpers

void TarvoNetObjectCats::insertFromSearchRow(int row)
{
    QTableWidget *table = ui->tableWidget;
    table->insertRow(row);
    for (int c = 0; c < columnCount; ++c) {
        // Until the first search the property criterion is "^name$" and the other criteria are
        // empty.
        auto *item = new QTableWidgetItem(c == 0 ? fromSearchName
                                                 : c == 3 ? QStringLiteral("^name$") : QString());
        if (c == 0)
            item->setCheckState(Qt::Unchecked);
        // Shown and selectable only: neither enabled, editable nor checkable.
        item->setFlags(Qt::ItemIsSelectable);
        table->setItem(row, c, item);
    }
}

int TarvoNetObjectCats::insertNewRow()
{
    QTableWidget *table = ui->tableWidget;
    const int current = table->currentRow();
    // Without a current cell currentRow() is -1, and the new row goes to the top.
    const int row = current >= 0 ? current + 1 : 0;
    table->insertRow(row);

    // "Cat" and the row count, or the first higher number that no row has
    // yet: two rows of one name would make one category.
    int number = table->rowCount();
    // The count already includes the new row: with three rows before, the first try is Cat4, and
    // if a row has that name, Cat5.
    while (rowOfCategory(QStringLiteral("Cat%1").arg(number)) >= 0)
        ++number;

    auto *nameItem = new QTableWidgetItem(QStringLiteral("Cat%1").arg(number));
    nameItem->setCheckState(Qt::Unchecked);
    table->setItem(row, 0, nameItem);
    for (int c = 1; c < columnCount; ++c)
        table->setItem(row, c, new QTableWidgetItem(QString()));
    table->setCurrentCell(row, 0);
    return row;
}

QStringList TarvoNetObjectCats::rowTexts(int row) const
{
    QStringList texts;
    for (int c = 0; c < columnCount; ++c)
        texts << cellText(ui->tableWidget, row, c);
    return texts;
}

// Compares case-sensitively and returns the first match from the top; a missing name cell counts
// as an empty name.
int TarvoNetObjectCats::rowOfCategory(const QString &name) const
{
    for (int r = 0; r < ui->tableWidget->rowCount(); ++r) {
        if (cellText(ui->tableWidget, r, 0) == name)
            return r;
    }
    return -1;
}

void TarvoNetObjectCats::fitAndSort()
{
    QTableWidget *table = ui->tableWidget;
    // Columns first: rows fitted to narrow columns would keep the height of
    // wrapped texts.
    for (int c = 0; c < columnCount - 1; ++c)
        table->resizeColumnToContents(c);
    table->resizeRowsToContents();
    // Ends the unsorted phase that the callers began before inserting rows. From here on a row
    // number taken earlier may point to another category.
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
}

void TarvoNetObjectCats::apply()
{
    // The map is built from the rows as they stand before the sort below, and directly connected
    // receivers have handled it before the icon changes.
    emit catChanged(tableToCatMap());
    fitAndSort();
    on_informOnPerformedUpdate();
}

CatMap TarvoNetObjectCats::tableToCatMap() const
{
    const QTableWidget *table = ui->tableWidget;
    CatMap map;
    for (int r = 0; r < table->rowCount(); ++r) {
        CatRecord record;
        record.name = cellText(table, r, 1);
        record.type = cellText(table, r, 2);
        record.prop = cellText(table, r, 3);
        // Every category of this dock is sent with regex set; the table has no column to choose
        // otherwise.
        record.regex = true;
        const QTableWidgetItem *nameItem = table->item(r, 0);
        record.report = nameItem && nameItem->checkState() != Qt::Unchecked;
        const QString value = cellText(table, r, 4);
        // For example "@ELE*2" fills formula and leaves value unset, while "12" or "@ele" fills
        // value.
        if (value.contains(formulaPlaceholder, Qt::CaseSensitive))
            record.formula = value;
        else
            record.value = value;
        map.insert(cellText(table, r, 0), record);
    }
    return map;
}

// ---------------------------------------------------------------------------
// The categories file

TextFileLines TarvoNetObjectCats::readCategoriesText(const QString &path)
{
    // No file of that name: nothing to read, and nothing to tell.
    if (!QFile::exists(path))
        return TextFileLines();
    return readTextFileLines(path, "UTF-8"); // listed in the warning after an opening
}

void TarvoNetObjectCats::readCategoriesFile()
{
    readCategories(readCategoriesText(m_categoriesFile));
}

void TarvoNetObjectCats::readCategories(const TextFileLines &text)
{
    QTableWidget *table = ui->tableWidget;
    // The guard holds back the apply() of the Use, save, show and search buttons while the table
    // is half filled. It does not block cellChanged.
    m_editGuard = true;
    table->setSortingEnabled(false);
    // Drops every row, so unsaved edits and the criteria of the last search are lost.
    table->setRowCount(0);
    insertFromSearchRow(0);

    if (!text.path.isEmpty()) {
        if (!text.isOpen()) {
            // One that is there but cannot be read (a pipe ...) says why.
            TarvoMsg::console(QStringLiteral("### Categories file ") + text.path
                              + (text.check.present() ? QLatin1Char(' ') + text.check.words + QLatin1Char('!')
                                                      : QStringLiteral(" not found!")));
            // This early way out must restore sorting and the guard itself. Without apply() the
            // receivers keep the map they had.
            table->setSortingEnabled(true);
            m_editGuard = false;
            return;
        }
        for (int index = 0; index < text.lines.size(); ++index) {
            const QString &line = text.lines.at(index);
            // Counts from 1 and includes comments and empty lines, so the number in the message
            // matches a text editor.
            const qint64 lineNumber = index + 1;
            // The line is not trimmed first: a "#" after a blank does not make a comment, and a
            // line of blanks is reported as too short.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Empty fields must be kept, or the later ones would move to the left: "Pumps;;PUMP;;"
            // has to give five fields. Fields beyond the fifth are ignored.
            const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
            if (fields.size() < columnCount) {
                TarvoMsg::console(QStringLiteral("Line contains less than 5 entries!")
                                  + filePlace(text.path, lineNumber));
                continue;
            }
            QString category = fields.at(0).trimmed();
            // "[x]Pumps" becomes a checked row named "Pumps". The mark is recognised only at the
            // start of the trimmed field and is cut off before the name is shown.
            const bool report = category.startsWith(reportMark, Qt::CaseSensitive);
            if (report)
                category.remove(0, reportMark.size());

            const int row = table->rowCount();
            table->insertRow(row);
            auto *nameItem = new QTableWidgetItem(category);
            nameItem->setCheckState(report ? Qt::Checked : Qt::Unchecked);
            table->setItem(row, 0, nameItem);
            for (int c = 1; c < columnCount; ++c)
                table->setItem(row, c, new QTableWidgetItem(fields.at(c).trimmed()));
        }
    }

    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    m_editGuard = false;
    apply();
}

void TarvoNetObjectCats::on_pushButtonOK_clicked()
{
    QTableWidget *table = ui->tableWidget;
    if (table->rowCount() == 0)
        return;

    // All rows are collected and tested before the file is touched, so one refused row stops the
    // whole save.
    QStringList lines;
    QStringList refused;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QStringList texts = rowTexts(r);
        if (texts.at(0) == fromSearchName)
            continue;
        for (const QString &text : texts) {
            if (breaksFileLine(text)) {
                refused << texts.at(0);
                // One bad cell is enough; leaving the loop here names each refused row once in the
                // message.
                break;
            }
        }
        const QTableWidgetItem *nameItem = table->item(r, 0);
        const bool checked = nameItem && nameItem->checkState() == Qt::Checked;
        // A checked row "Pumps" with only the type "PUMP" is written as "[x]Pumps;;PUMP;;", which
        // readCategories() splits back into the same five cells.
        lines << (checked ? reportMark : QString()) + texts.join(QLatin1Char(';'));
    }
    if (!refused.isEmpty()) {
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Categories not saved to %1: a cell of the categories %2 "
                                         "holds \";\" or a line break, which the file cannot "
                                         "keep. Remove them and save again.")
                              .arg(m_categoriesFile, refused.join(QStringLiteral(", "))),
                          this);
        return;
    }

    QString reason;
    SafeWriteStep failedAt = SafeWriteStep::Open;
    const bool written = writeTextFileSafely(m_categoriesFile, [&lines](QTextStream &out) {
        out << "# format (besides comment lines) per LINE:\n";
        out << "# category;name;type;prop;value/formula\n";
        for (const QString &line : qAsConst(lines))
            out << line << '\n';
    }, &reason, "UTF-8", &failedAt);
    if (!written) {
        // A file that opened but could not be written whole is not one that
        // could not be opened; either way the previous file is kept.
        const QString failure = failedAt == SafeWriteStep::Open
                                    ? QStringLiteral("Could not open categories file ")
                                    : QStringLiteral("Could not write categories file ");
        TarvoMsg::message(TarvoMsg::MsgCritical,
                          failure + m_categoriesFile + QStringLiteral("! (") + reason + QLatin1Char(')'),
                          this);
        return;
    }
    // Saving also applies, so that the receivers work with the categories just written.
    if (!m_editGuard)
        apply();
}

void TarvoNetObjectCats::on_pushButtonReload_clicked()
{
    readCategoriesFile();
}

// ---------------------------------------------------------------------------
// Buttons

void TarvoNetObjectCats::on_pushButtonUse_clicked()
{
    if (m_editGuard)
        return;
    apply();
}

void TarvoNetObjectCats::on_toolButtonAdd_clicked()
{
    m_editGuard = true;
    ui->tableWidget->setSortingEnabled(false);
    insertNewRow();
    // No map is sent: the new cells leave the table pending until applied.
    fitAndSort();
    m_editGuard = false;
}

void TarvoNetObjectCats::on_toolButtonRemove_clicked()
{
    QTableWidget *table = ui->tableWidget;
    if (table->rowCount() == 0)
        return;
    const int row = table->currentRow();
    if (row >= 0)
        table->removeRow(row);
    // Runs also when no row was current; then nothing is removed but the map is sent again.
    apply();
}

void TarvoNetObjectCats::on_toolButtonShowInTable_clicked()
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    if (row < 0) {
        TarvoMsg::message(TarvoMsg::MsgInformation, QStringLiteral("Mark a row first!"), this);
        return;
    }

    // Must be found out before the first emission, which may itself create the window.
    bool tableExisted = false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        if (w->windowTitle().contains(vecTableTitle, Qt::CaseSensitive)) {
            tableExisted = true;
            break;
        }
    }

    table->selectRow(row);
    // The name is taken before apply(), whose sort may move the row to another number.
    const QString category = cellText(table, row, 0);
    if (!m_editGuard)
        apply();

    emit showInTable(category);
    // The first emission makes the value table, which is then connected to
    // this dock; the second reaches it.
    if (!tableExisted)
        emit showInTable(category);
}

void TarvoNetObjectCats::on_toolButtonToSearch_clicked()
{
    // Applied before the current row is read, since the sort may move it; the current cell moves
    // along with its row.
    if (!m_editGuard)
        apply();
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    if (table->rowCount() == 0 || row < 0)
        return;
    // mid(1) drops the category name and leaves name, type, property and value, the order in which
    // updateTempCategory() takes them.
    emit toSearch(rowTexts(row).mid(1), true);
}

void TarvoNetObjectCats::on_informOnNecessaryUpdate()
{
    ui->pushButtonUse->setIcon(QIcon(pendingIcon));
}

void TarvoNetObjectCats::on_informOnPerformedUpdate()
{
    ui->pushButtonUse->setIcon(QIcon(appliedIcon));
}

// ---------------------------------------------------------------------------
// Slots of the search dock

void TarvoNetObjectCats::updateTempCategory(QStringList strList)
{
    QTableWidget *table = ui->tableWidget;
    m_editGuard = true;
    table->setSortingEnabled(false);
    int row = rowOfCategory(fromSearchName);
    if (row < 0) {
        // Removed by hand: the search's category comes back.
        insertFromSearchRow(0);
        row = 0;
    }
    // value() gives an empty text beyond the end of the list, so a short list clears the remaining
    // criteria instead of leaving old ones.
    for (int i = 0; i < columnCount - 1; ++i)
        cellAt(table, row, i + 1)->setText(strList.value(i));
    fitAndSort();
    m_editGuard = false;
    apply();
}

void TarvoNetObjectCats::addCategory(QStringList strList, QString catName)
{
    // An empty name skips this test, because insertNewRow() then finds a free one.
    if (!catName.isEmpty() && rowOfCategory(catName) >= 0)
        return;
    QTableWidget *table = ui->tableWidget;
    m_editGuard = true;
    table->setSortingEnabled(false);
    const int row = insertNewRow();
    for (int i = 0; i < columnCount - 1; ++i)
        cellAt(table, row, i + 1)->setText(strList.value(i));
    // Replaces the generated "Cat" name, which insertNewRow() has already set.
    if (!catName.isEmpty())
        cellAt(table, row, 0)->setText(catName);
    fitAndSort();
    m_editGuard = false;
    apply();
}

void TarvoNetObjectCats::addCategory(QStringList strList)
{
    addCategory(strList, QString());
}

void TarvoNetObjectCats::addToCurrentCategory(QStringList strList)
{
    QTableWidget *table = ui->tableWidget;
    const int row = table->currentRow();
    // Unlike addCategory(), a list that does not hold exactly four criteria is ignored altogether.
    if (table->rowCount() == 0 || row < 0 || strList.size() != columnCount - 1)
        return;
    m_editGuard = true;
    table->setSortingEnabled(false);
    for (int i = 0; i < columnCount - 1; ++i) {
        if (strList.at(i).isEmpty())
            continue;
        QTableWidgetItem *item = cellAt(table, row, i + 1);
        const QString old = item->text();
        // "PIPE" joined with "VALVE" gives "PIPE|VALVE", which as a regular expression matches
        // either. An empty cell takes the new text alone, since a leading "|" would add an empty
        // alternative that matches everything.
        item->setText(old.isEmpty() ? strList.at(i) : old + QLatin1Char('|') + strList.at(i));
    }
    fitAndSort();
    m_editGuard = false;
    apply();
}
