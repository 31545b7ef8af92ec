// The view settings file "vfd.csv" of the Configure Draw dialog, its Load and
// Apply and Save buttons and the editors of the template table's cells.
//
// The file holds one cell text per line: the version, the eleven column
// headers, then every row's eleven texts; a template row is followed by the
// path of its icon.  It holds no row count: the first typeRowCount rows are
// the type rows, every later row is a template row.

#include "viewfuncdialog.h"
#include "ui_viewfuncdialog.h"

#include "model/netmetadata.h"
#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "plot/guardedentry.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QBrush>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextStream>

#include <cmath>

namespace {

// Marks a template row in the file. writeVfdFile adds an icon line only after rows with this long
// name, while readVfdLines takes one after every row past the type rows, so a template row that
// lost this text would shift the lines after it by one.
const QString templateLongName = QStringLiteral("template");

constexpr Qt::ItemFlags fileCellFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

// The item of a cell, made when the cell has none.
QTableWidgetItem *cellItem(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

// The icon of a file the settings name.  Built-in icons (":/...") load as
// usual; any other file is read through the door first, so that a pipe of
// that name blocks nothing when the icon is painted, and a drawing is
// drawn from its own contents only.
QIcon iconOfFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return QIcon(path);
    // A picture larger than the bound is refused before it is decoded.
    QByteArray bytes;
    QImage image;
    if (!readWholeFile(path, bytes) || !decodePicture(bytes, path, image))
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// Turns the stored form into the text offered for editing: "(a&#44;b)" becomes "a,b". Each
// parenthesis is optional and at most one is taken from either end, so "((x))" becomes "(x)". The
// marks that encodeLabelContents writes for line breaks stay in the text.
QString viewFuncDialog::decodeLabelContents(const QString &cellText)
{
    QString text = cellText;
    if (text.startsWith(QLatin1Char('(')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char(')')))
        text.chop(1);
    text.replace(QStringLiteral("&#44;"), QStringLiteral(","));
    return text;
}

// Gives the stored form of edited text: "a,b" becomes "(a&#44;b)" and empty text becomes "()". The
// parentheses are the ones decodeLabelContents takes off again.
QString viewFuncDialog::encodeLabelContents(const QString &contents)
{
    QString text = contents;
    // The file holds one cell per line and separates its values by commas.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";<br />;"));
    // Must run after the two-character break is replaced; the other way round, its carriage return
    // would be left behind in the cell.
    text.replace(QLatin1Char('\n'), QStringLiteral(";<br />;"));
    text.replace(QLatin1Char(','), QStringLiteral("&#44;"));
    return QLatin1Char('(') + text + QLatin1Char(')');
}

TextFileLines viewFuncDialog::readVfdText(const QString &path)
{
    return readTextFileLines(path, "UTF-8"); // listed in the warning after an opening when it is there
}

void viewFuncDialog::readVfdFile(const QString &path)
{
    readVfdLines(readVfdText(path));
}

// Fills the table by position alone: a line's place in the file decides its row and column. An
// early end stops with a message, and the cells read so far stay in the table.
void viewFuncDialog::readVfdLines(const TextFileLines &text)
{
    const QString &path = text.path;
    if (!text.isOpen()) {
        if (!text.check.present())
            TarvoMsg::console(QStringLiteral("### Settings file ") + path + QStringLiteral(" not found!"));
        else
            TarvoMsg::console(QStringLiteral("### Could not open settings file ") + path + QStringLiteral(": it ")
                              + text.check.words + QLatin1Char('!'));
        return;
    }
    TarvoMsg::console(QStringLiteral("... loading settings file ") + path);
    // The lines as the file gave them, one after the other.
    struct Lines
    {
        const QStringList &lines;
        int next = 0;
        bool atEnd() const { return next >= lines.size(); }
        // Has no bounds check of its own, so an atEnd test must come before every call.
        QString readLine() { return lines.at(next++); }
    } in{text.lines};
    // Counts the lines taken so far. While a cell is handled this is the cell's own line in the
    // file, counted from 1, which replaced names in its warning.
    qint64 lineNumber = 0;
    auto nextLine = [&in, &lineNumber] {
        ++lineNumber;
        return in.readLine();
    };
    auto stopped = [&path](const char *what) {
        TarvoMsg::info(QStringLiteral("EOF while reading %1 in file").arg(QLatin1String(what)) + path
                       + QStringLiteral("! Stopped!"));
    };

    if (in.atEnd()) {
        stopped("version (first line)");
        return;
    }
    const QString version = nextLine();
    // Besides the message below, another version changes only one thing: rows that start with
    // "master" are skipped. The rest is read in the same layout.
    const bool otherVersion = version != vfdVersion;
    if (otherVersion)
        TarvoMsg::debug(QStringLiteral("Version of vfd file: ") + version
                        + QStringLiteral(", entries for masters are ignored.\nPlease perform apply "
                                         "and save"));
    for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c) {
        if (in.atEnd()) {
            stopped("header");
            return;
        }
        nextLine();
    }

    QTableWidget *table = ui->tableWidget_elements;
    // One cell of a row read from the file; the working colour carries the
    // background and border colours to their alphas.
    // A number outside the range that makes sense for its column becomes the
    // nearer bound, with one warning naming the row, the value used and the
    // file's line: symbol sizes 0 to 1000 pixels, alphas 0 to 255, label
    // fonts up to 200 points.
    auto replaced = [&](int row, const char *column, const QString &stored, const QString &used,
                        double low, double high) {
        const QString text = QStringLiteral("%1 %2 in row %3 is outside the range %4 to %5; %6 is used")
                                 .arg(QLatin1String(column), stored.trimmed())
                                 .arg(row + 1)
                                 .arg(low)
                                 .arg(high)
                                 .arg(used)
                             + filePlace(path, lineNumber);
        qWarning().noquote() << text;
        emit TarvoMsg::logger()->msgConsole(text);
    };
    // Returns the text to keep for a cell. For an alpha, "300" becomes "255" and "-5" becomes "0";
    // for a size, "1200" becomes "1000". Empty text, text that is no number and the cells of other
    // columns come back unchanged.
    auto inRange = [&](int row, int column, const QString &text) {
        double low = 0.0;
        double high = 255.0;
        const char *name = "bgr-alpha";
        if (column == PlotSettings::ColSize) {
            high = 1000.0;
            name = "size";
        } else if (column == PlotSettings::ColBordAlpha) {
            name = "bord-alpha";
        } else if (column != PlotSettings::ColBgrAlpha) {
            return text;
        }
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        // NaN needs its own test: it fails both comparisons and would otherwise be replaced by the
        // upper bound.
        if (!ok || std::isnan(value) || (value >= low && value <= high))
            return text;
        const QString used = QString::number(value < low ? low : high);
        replaced(row, name, text, used, low, high);
        return used;
    };
    // Stores one cell and shows its value through the item's colours or font. working is passed by
    // reference because a colour and its alpha stand in different cells: with "#ff0000" and then
    // "128", the colour cell gets a half transparent red background. The cells of a row must
    // therefore come in column order.
    auto readCell = [&](int row, int column, const QString &stored, QColor &working) {
        const QString text = inRange(row, column, stored);
        QTableWidgetItem *item = cellItem(table, row, column);
        item->setText(text);
        item->setFlags(fileCellFlags);
        switch (column) {
        case PlotSettings::ColColor:
            item->setForeground(QColor(text));
            break;
        case PlotSettings::ColBgrColor:
        case PlotSettings::ColBordColor:
            if (!text.isEmpty())
                working = QColor(text);
            break;
        case PlotSettings::ColBgrAlpha:
        case PlotSettings::ColBordAlpha:
            if (!text.isEmpty())
                working.setAlpha(text.toInt());
            // Paints the colour cell, which must stand directly left of its alpha cell and be read
            // before it.
            cellItem(table, row, column - 1)->setBackground(working);
            break;
        case PlotSettings::ColFont: {
            // An empty cell keeps the default font (and Qt's warning away).
            QFont font;
            if (!text.isEmpty())
                font.fromString(text);
            if (font.pointSizeF() > 200.0) {
                replaced(row, "font size", QString::number(font.pointSizeF()), QStringLiteral("200"),
                         1.0, 200.0);
                font.setPointSizeF(200.0);
                // The text is rewritten along with the font, so that a later save writes the size
                // in use and the next load does not warn again.
                item->setText(font.toString());
            }
            item->setFont(font);
            break;
        }
        default:
            break;
        }
    };

    // This loop inserts no rows, so the table must already have typeRowCount of them.
    for (int row = 0; row < typeRowCount; ++row) {
        // Starts white again for each row, so that no colour or alpha carries over from the row
        // above.
        QColor working(Qt::white);
        for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c) {
            if (in.atEnd()) {
                stopped("type data");
                return;
            }
            QString line = nextLine();
            // Rows of masters written by other versions have no place here.
            while (otherVersion && c == 0 && line.startsWith(QLatin1String("master"))) {
                // The first line of the master row is already in line, so of its eleven lines ten
                // remain to be passed over. The test on column 0 above keeps a later cell that
                // happens to begin with "master" from being taken for such a row.
                for (int skip = 1; skip < PlotSettings::TemplateColumnCount && !in.atEnd(); ++skip)
                    nextLine();
                if (in.atEnd()) {
                    stopped("type data");
                    return;
                }
                line = nextLine();
            }
            readCell(row, c, line, working);
            // Must follow readCell, which sets the editable flags on each cell it fills.
            if (c == PlotSettings::ColLongName || c == PlotSettings::ColShort)
                table->item(row, c)->setFlags(Qt::NoItemFlags);
            if (c == PlotSettings::ColShort) {
                // Type rows have no icon line in the file; their icon is looked up in
                // templateIcons under the short name just read.
                const auto icon = templateIcons.find(line);
                if (icon != templateIcons.end()) {
                    if (!table->verticalHeaderItem(row))
                        table->setVerticalHeaderItem(row, new QTableWidgetItem);
                    table->verticalHeaderItem(row)->setIcon(iconOfFile(icon->second));
                }
            }
        }
    }

    int templates = 0;
    // Runs to the end of the file, twelve lines a turn: eleven cells and the icon path. Rows
    // already in the table are overwritten, and new ones are inserted only past its last row.
    for (int row = typeRowCount; !in.atEnd(); ++row) {
        if (row >= table->rowCount()) {
            table->insertRow(row);
            for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c)
                table->setItem(row, c, new QTableWidgetItem);
        }
        if (!table->verticalHeaderItem(row))
            table->setVerticalHeaderItem(row, new QTableWidgetItem);
        // Without a header item the table would show the row's number here; the empty text hides
        // it.
        table->verticalHeaderItem(row)->setText(QString());
        QColor working(Qt::white);
        for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c) {
            if (in.atEnd()) {
                stopped("template");
                return;
            }
            readCell(row, c, nextLine(), working);
        }
        table->item(row, PlotSettings::ColLongName)->setFlags(Qt::NoItemFlags);
        if (in.atEnd()) {
            stopped("template icon data");
            return;
        }
        // The line is taken even when it is empty, which means a template without an icon. The
        // path is kept under the short name, so of two templates with the same one the later path
        // stays.
        const QString icon = nextLine().trimmed();
        templateIcons[table->item(row, PlotSettings::ColShort)->text()] = icon;
        if (!icon.isEmpty())
            table->verticalHeaderItem(row)->setIcon(iconOfFile(icon));
        ++templates;
    }
    TarvoMsg::console(QStringLiteral("Number of eleSymLabel-templates: %1").arg(templates));
}

// Writes the table in the order readVfdLines expects. With eleven columns, T type rows and N
// template rows that makes 12 + 11 T + 12 N lines.
void viewFuncDialog::writeVfdFile(const QString &path)
{
    QTableWidget *table = ui->tableWidget_elements;
    auto text = [table](int row, int column) {
        const QTableWidgetItem *item = table->item(row, column);
        // A cell without an item still yields a line; leaving it out would move every later cell
        // by one.
        return item ? item->text() : QString();
    };
    QString error;
    const bool written = writeTextFileSafely(path, [&](QTextStream &out) {
        out << vfdVersion << '\n';
        for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c) {
            const QTableWidgetItem *header = table->horizontalHeaderItem(c);
            out << (header ? header->text() : QString()) << '\n';
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c)
                out << text(row, c) << '\n';
            if (text(row, PlotSettings::ColLongName) == templateLongName) {
                const auto icon = templateIcons.find(text(row, PlotSettings::ColShort));
                // A template whose short name has no entry, for instance after the user edited it,
                // gets an empty line, since the reader expects one there.
                out << (icon != templateIcons.end() ? icon->second : QString()) << '\n';
            }
        }
    }, &error);
    if (!written)
        TarvoMsg::message(TarvoMsg::MsgWarning, QStringLiteral("Could not write settings file ")
                                                    + path + QStringLiteral(": ") + error);
}

// Reads the chosen file into the table only; vfdFile is not changed, so a later save still goes to
// that file. The choice starts at vfdFile, or at viewPath when that is blank, and a blank choice
// reads nothing.
void viewFuncDialog::on_pushButton_load_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_load_clicked", [&] {
        QString start = vfdFile.trimmed();
        if (start.isEmpty())
            start = viewPath;
        const QString chosen = TarvoDialogs::getOpenFileName(
            nullptr, QStringLiteral("Choose File"), start,
            QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        if (!chosen.trimmed().isEmpty())
            readVfdFile(chosen);
    });
}

void viewFuncDialog::on_pushButton_applyAndSave_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_applyAndSave_clicked", [&] {
        applySettings();
        // A failed write is reported inside and not passed on, so the ini file below is still
        // written.
        writeVfdFile(vfdFile);
        settings->writeIni(plotSettingsFile);
    });
}

// Picks the editor by the column's header text, not by its number, so a renamed header would lose
// its editor. Columns without a branch below are left alone. The editors change only the table;
// applying and saving are left to the button.
void viewFuncDialog::on_tableWidget_elements_cellClicked(int row, int column)
{
    guardedEntry("viewFuncDialog::on_tableWidget_elements_cellClicked", [&] {
        QTableWidget *table = ui->tableWidget_elements;
        const QTableWidgetItem *header = table->horizontalHeaderItem(column);
        if (!header || row < 0 || row >= table->rowCount())
            return;
        const QString title = header->text();
        QTableWidgetItem *item = cellItem(table, row, column);

        if (title.contains(QLatin1String("long"))) {
            TarvoMsg::info(
                QStringLiteral("Currently, changing symbol only via property vis.symbol allowed!"));
        } else if (title == QLatin1String("show")) {
            QStringList values = metaData->getAllowedValues(QStringLiteral("vis"), QString());
            if (values.isEmpty()) {
                TarvoMsg::console(QStringLiteral(
                    "Error - allowed values for property vis missing! Defaults used!"));
                values = QStringList{QStringLiteral("auto"), QStringLiteral("on"),
                                     QStringLiteral("off")};
            }
            values.prepend(QStringLiteral(" "));
            const QString chosen = TarvoMsg::getItem(this, QStringLiteral("Choose value"),
                                                     QStringLiteral("value:"), values);
            // A cancelled choice empties the cell.
            item->setText(chosen);
        } else if (title == QLatin1String("contents")) {
            const QString edited = TarvoMsg::getMultiLineText(
                nullptr, QStringLiteral("Label Contents"),
                QStringLiteral("Enter description of label contents: "),
                decodeLabelContents(item->text()));
            item->setText(encodeLabelContents(edited));
        } else if (title == QLatin1String("color") || title == QLatin1String("bgr-color")) {
            const QColor chosen = TarvoDialogs::getColor(QColor(item->text()), this, QString());
            // An invalid colour changes nothing. name() gives the form "#rrggbb" without the
            // alpha, which for the background has its own column.
            if (chosen.isValid()) {
                item->setText(chosen.name());
                item->setBackground(chosen);
            }
        } else if (title == QLatin1String("font")) {
            QFont initial;
            if (!item->text().isEmpty())
                initial.fromString(item->text());
            bool ok = false;
            const QFont chosen = TarvoDialogs::getFont(&ok, initial, this, QString());
            if (ok) {
                item->setText(chosen.toString());
                item->setFont(chosen);
            }
        }
    });
}
