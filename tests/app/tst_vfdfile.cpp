// The view settings file of the Configure Draw dialog and the editors of its
// template table: a written table reads back into the same table; truncated
// files stop with the message of the section reached and keep what was read;
// master rows of other versions are skipped; failed writes are reported; Load
// and "Apply and Save" go through the choosers and write both files; the
// label contents encoding; each cell editor through the seams.

#include "app/viewfuncdialog.h"

#include "logcapture.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/plotsettings.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"
#include "services/units.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Position matters here: the edge types fill table rows 0 and 1 and the other types rows 2 and 3.
// The files below list their rows in the same order, and the tests address rows by these numbers.
const QStringList kEdgeTypes{"p", "v"};
const QStringList kEdgeLabels{"pipes", "valves"};
const QStringList kOtherTypes{"n", "tBox"};
const QStringList kOtherLabels{"nodes: internal", "element info boxes"};
// Two edge types plus two other types. This is also the index of the first template row, so
// kTypeRows + 2 is the row count after reading two templates.
constexpr int kTypeRows = 4;

const QByteArray kHeaders = "long name\nshort\nsize\nshow\ncontents\ncolor\nbgr-color\nbgr-alpha\n"
                            "bord-color\nbord-alpha\nfont\n";

// The texts of one row, eleven lines.
QByteArray rowLines(const QStringList &cells)
{
    // The closing newline ends the eleventh cell even when that cell is empty, so a row is eleven
    // lines long whatever it holds.
    return cells.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QByteArray typeRow(const QString &label, const QString &type, const QString &size)
{
    // Only the label, type and size differ between type rows. The sizes passed by the tests differ
    // from the defaults 20, 20, 4 and 10, so a row that was read can be told from one that was
    // not.
    return rowLines({label, type, size, "on", "(name)", "#000000", "", "127", "", "127", ""});
}

// A complete file of this version for the four types of the fixture, with
// two templates (the second without icon).
QByteArray fullFile()
{
    // Four type rows of eleven lines, then two templates of eleven lines plus one icon line each:
    // 1 + 11 + 44 + 24 = 80 lines. The last newline alone is the empty icon line of "plain".
    return "4302\n" + kHeaders + typeRow("pipes", "p", "21") + typeRow("valves", "v", "22")
           + typeRow("nodes: internal", "n", "3") + typeRow("element info boxes", "tBox", "9")
           + rowLines({"template", "bigValve", "40", "off", "(name;<br />;P)", "red", "yellow",
                       "100", "blue", "50", "Sans,9,-1,5,75,0,0,0,0,0"})
           + "/icons/bigValve.svg\n"
           + rowLines({"template", "plain", "15", "", "(name)", "#000000", "", "127", "", "", ""})
           + "\n";
}

// A dialog with its table filled for the four types. No settings file is named before the filling,
// so the table starts with the defaults.
struct Fixture
{
    Fixture()
    {
        dialog = std::make_unique<viewFuncDialog>(&model, &settings, QStringLiteral("/view/path"));
        dialog->fillElementTable(kEdgeTypes, kEdgeLabels, kOtherTypes, kOtherLabels, false);
        table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget_elements"));
    }

    QString cell(int row, int column) const
    {
        // QTableWidget returns null for a cell that was never given an item. The marker text keeps
        // such a cell distinct from one with an empty text.
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<no item>");
    }
    // Takes in the template rows as well, so comparing a column also checks the number of rows.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << cell(r, c);
        return out;
    }
    // Compares by text only; colours, fonts, flags and icons are not part of it and need their own
    // checks.
    QList<QStringList> rows() const
    {
        QList<QStringList> out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < 11; ++c)
                texts << cell(r, c);
            out << texts;
        }
        return out;
    }
    // A click on a cell, as the table sends it.
    void click(int row, int column) { emit table->cellClicked(row, column); }

    // The dialog holds pointers to the model and the settings, so both are declared before it:
    // members are destroyed in reverse order, and the dialog goes first.
    NetData model;
    PlotSettings settings;
    std::unique_ptr<viewFuncDialog> dialog;
    // Owned by the dialog as its child; it is only looked up here and must not be deleted.
    QTableWidget *table = nullptr;
};

} // namespace

// Each test builds its own Fixture, and those that touch files work in a temporary directory of
// their own, so no table or settings carry over from one test to the next. A slot whose name ends
// in _data supplies the rows for the test of the same name, which then runs once per row and picks
// the values up with QFETCH.
class tst_vfdfile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the unit tables and the NetMetaData
    // instance are in place before a dialog is built.
    void initTestCase()
    {
        initUnitTables();
        NetMetaData::instance();
    }

    void readsFile();
    void roundTrip();
    void truncated_data();
    void truncated();
    void otherVersion_data();
    void otherVersion();
    void readKeepsLaterRows();
    void missingFile();
    void valuesOutOfRange_data();
    void valuesOutOfRange();
    void failedWrite_data();
    void failedWrite();
    void load_data();
    void load();
    void applyAndSave();
    void contentsEncoding_data();
    void contentsEncoding();
    void cellEditors_data();
    void cellEditors();
    void showEditor_data();
    void showEditor();
};

void tst_vfdfile::readsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vfd.csv"));
    QVERIFY(writeFile(path, fullFile()));
    // Created before the Fixture, so that the construction of the dialog falls within its
    // lifetime; QVERIFY_WIRED evaluates it as the last step of the test.
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.dialog->readVfdFile(path);
    QCOMPARE(log.consoleTexts().filter(QStringLiteral("... loading settings file ") + path).size(), 1);
    // This line comes only after the whole file was read; the truncated files below must not
    // produce it.
    QVERIFY(log.consoleTexts().contains(QStringLiteral("Number of eleSymLabel-templates: 2")));
    QCOMPARE(f.table->rowCount(), kTypeRows + 2);
    QCOMPARE(f.column(1), (QStringList{"p", "v", "n", "tBox", "bigValve", "plain"}));
    QCOMPARE(f.column(2), (QStringList{"21", "22", "3", "9", "40", "15"}));
    QCOMPARE(f.cell(4, 4), QStringLiteral("(name;<br />;P)"));

    // Flags: type rows keep their first two cells closed, templates only the
    // first; every other cell read is editable, "show" too.
    QCOMPARE(f.table->item(0, 1)->flags(), Qt::NoItemFlags);
    // The first cell of a template holds just the word "template", which is no name to edit; the
    // name itself is in column 1.
    QCOMPARE(f.table->item(4, 0)->flags(), Qt::NoItemFlags);
    QVERIFY(f.table->item(4, 1)->flags() & Qt::ItemIsEditable);
    QVERIFY(f.table->item(0, 3)->flags() & Qt::ItemIsEditable);

    // Colours and font of the cells.
    QCOMPARE(f.table->item(4, 5)->foreground().color(), QColor(Qt::red));
    QColor background(Qt::yellow);
    // The alpha has a column of its own: 100 from column 7 goes into the background of column 6,
    // and likewise 50 from column 9 into column 8. QColor compares the alpha too, so plain yellow
    // would not match.
    background.setAlpha(100);
    QCOMPARE(f.table->item(4, 6)->background().color(), background);
    QColor border(Qt::blue);
    border.setAlpha(50);
    QCOMPARE(f.table->item(4, 8)->background().color(), border);
    // The cell shows itself in the font its text describes: in "Sans,9,..." the first field is the
    // family and the second the point size.
    QCOMPARE(f.table->item(4, 10)->font().family(), QStringLiteral("Sans"));
    QCOMPARE(f.table->item(4, 10)->font().pointSize(), 9);

    // Icons: the template's line, an empty line for none; the types keep
    // their symbols.
    QCOMPARE(f.dialog->templateIcons.at(QStringLiteral("bigValve")), QStringLiteral("/icons/bigValve.svg"));
    // An empty icon line still makes an entry with an empty text; at() would fail here if the
    // reader left the template out of the map.
    QCOMPARE(f.dialog->templateIcons.at(QStringLiteral("plain")), QString());
    QVERIFY(f.dialog->templateIcons.at(QStringLiteral("p")).endsWith(QStringLiteral("/p.svg")));

    // Reading applies nothing; the next apply hands the table over.
    QVERIFY(!f.settings.templateSize.count(QStringLiteral("bigValve")));
    // The apply slot is called directly, without a click. It turns the text "40" of the size cell
    // into the number 40, stored under the template's name from column 1.
    f.dialog->on_pushButton_apply_clicked();
    QCOMPARE(f.settings.templateSize.at(QStringLiteral("bigValve")), 40);
    QCOMPARE(f.settings.templateIcon.at(QStringLiteral("bigValve")), QStringLiteral("/icons/bigValve.svg"));
    QVERIFY_WIRED(check);
}

void tst_vfdfile::roundTrip()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    QVERIFY(writeFile(first, fullFile()));
    WiringCheck check;
    LogCapture log;
    Fixture a;
    a.dialog->readVfdFile(first);
    // The writer works from the table and the icon map as they stand, so the read before it is
    // what supplies the two templates.
    a.dialog->writeVfdFile(second);
    // Byte for byte: the reader's table is what the writer writes.
    QCOMPARE(readFile(second), fullFile());

    // A fresh dialog of the same types reads it into the same table.
    Fixture b;
    b.dialog->readVfdFile(second);
    QCOMPARE(b.rows(), a.rows());
    // The icons are not shown in a table column, so the comparison of the rows would not notice a
    // lost one.
    QCOMPARE(b.dialog->templateIcons, a.dialog->templateIcons);

    // A non-ASCII text survives.
    a.table->item(4, 4)->setText(QStringLiteral("(Druck in \u00b0C \u00fc)"));
    // fullFile() holds ASCII only, so the byte comparison above cannot show whether reader and
    // writer agree on the encoding. The degree sign and the umlaut take more than one byte in
    // UTF-8 and would come back changed if they did not.
    a.dialog->writeVfdFile(second);
    Fixture c;
    c.dialog->readVfdFile(second);
    QCOMPARE(c.cell(4, 4), QStringLiteral("(Druck in \u00b0C \u00fc)"));
    QVERIFY_WIRED(check);
}

void tst_vfdfile::truncated_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section"); // of the message
    QTest::addColumn<QStringList>("sizes"); // column 2 afterwards

    // The sizes that filling the table gives to p, v, n and tBox. They remain wherever the file
    // ends before reaching a row.
    const QStringList defaults{"20", "20", "4", "10"};
    QTest::newRow("empty") << QByteArray() << "version (first line)" << defaults;
    QTest::newRow("version only") << QByteArray("4302\n") << "header" << defaults;
    QTest::newRow("headers only") << QByteArray("4302\n" + kHeaders) << "type data" << defaults;
    // The file ends at a row boundary, yet two types are still due: p and v take the file's sizes
    // 21 and 22, while n and tBox keep 4 and 10.
    QTest::newRow("two type rows")
        << QByteArray("4302\n" + kHeaders + typeRow("pipes", "p", "21") + typeRow("valves", "v", "22"))
        << "type data" << QStringList{"21", "22", "4", "10"};
    QByteArray noIcon = fullFile();
    // What remains ends with the eleventh cell of "plain", so its row is complete and its size 15
    // is in the table; only the icon is missing.
    noIcon.chop(1); // the last template's (empty) icon line
    QTest::newRow("no icon line") << noIcon << "template icon data"
                                  << QStringList{"21", "22", "3", "9", "40", "15"};
    QByteArray halfTemplate = fullFile();
    // "plain", "15" and their newlines are 5 + 1 + 2 + 1 = 9 bytes, so the file ends right after
    // the size. That 15 is still expected in the table, because cells are entered as they are read
    // and not once the row is complete.
    halfTemplate.truncate(halfTemplate.indexOf("plain") + 9);
    QTest::newRow("half a template") << halfTemplate << "template"
                                     << QStringList{"21", "22", "3", "9", "40", "15"};
}

void tst_vfdfile::truncated()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QStringList, sizes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vfd.csv"));
    QVERIFY(writeFile(path, content));
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.dialog->readVfdFile(path);
    // Counts by part of the text: one message of this kind in all. The next check then pins that
    // one down to its section and file, so a reader that went on and reported a second section
    // would fail here.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("EOF while reading")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("EOF while reading ") + section
                                      + QStringLiteral(" in file") + path
                                      + QStringLiteral("! Stopped!")),
             1);
    QCOMPARE(f.column(2), sizes);
    // Reading stops at the first missing line and does not reach the closing count of templates.
    QCOMPARE(log.consoleTexts().filter(QStringLiteral("Number of eleSymLabel-templates")).size(), 0);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::otherVersion_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QStringList>("types"); // column 1 afterwards
    QTest::addColumn<bool>("debugLine");

    // The row is passed over as a whole, so all six rows land where they would without it, and the
    // log asks for a new save.
    QTest::newRow("other version: master skipped")
        << QByteArray("4100") << QStringList{"p", "v", "n", "tBox", "bigValve", "plain"} << true;
    // This version writes no masters: such a row is read as a row, and the
    // rest follows out of step.
    QTest::newRow("this version: master read")
        << QByteArray("4302") << QStringList{"master", "p", "v", "n", "tBox"}
        << false;
}

void tst_vfdfile::otherVersion()
{
    QFETCH(QByteArray, version);
    QFETCH(QStringList, types);
    QFETCH(bool, debugLine);
    QByteArray content = fullFile();
    // Replaces exactly four bytes, so each version in the data needs four characters; the offset 5
    // in the next step, version plus newline, depends on it.
    content.replace(0, 4, version);
    content.insert(5 + kHeaders.size(),
                   rowLines({"master of all", "master", "1", "", "", "", "", "", "", "", ""}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vfd.csv"));
    QVERIFY(writeFile(path, content));
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.dialog->readVfdFile(path);
    // Compares only as many rows as the data lists, since what follows a misread master row is not
    // meaningful.
    QCOMPARE(f.column(1).mid(0, types.size()), types);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Version of vfd file: ") + QString::fromLatin1(version)
                                       + QStringLiteral(", entries for masters are ignored.\nPlease "
                                                        "perform apply and save")),
             debugLine ? 1 : 0);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::readKeepsLaterRows()
{
    // Reading merges: table rows after the file's last template stay (Load
    // relies on it).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vfd.csv"));
    QVERIFY(writeFile(path, fullFile()));
    WiringCheck check;
    LogCapture log;
    Fixture f;
    // Adds template rows 4, 5 and 6. The file brings two templates, which overwrite rows 4 and 5
    // instead of being appended, so the count stays at 7.
    for (int i = 0; i < 3; ++i)
        f.dialog->findChild<QPushButton *>(QStringLiteral("pushButton_add"))->click();
    // Noted before reading, because the name given by the add button is not fixed by this test.
    const QString third = f.cell(kTypeRows + 2, 1);
    f.dialog->readVfdFile(path);
    QCOMPARE(f.table->rowCount(), kTypeRows + 3);
    QCOMPARE(f.cell(kTypeRows, 1), QStringLiteral("bigValve"));
    QCOMPARE(f.cell(kTypeRows + 2, 1), third);

    // The table's reset drops them, without an apply.
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    // Removes the templates read from the file as well as the added one, and takes the type rows
    // back from 21, 22, 3 and 9 to their defaults.
    f.dialog->resetTemplateTable();
    QCOMPARE(f.table->rowCount(), kTypeRows);
    QCOMPARE(f.column(2), (QStringList{"20", "20", "4", "10"}));
    QCOMPARE(spy.count(), 0);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::valuesOutOfRange_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("cell");    // the cell's text after reading
    QTest::addColumn<QString>("warning"); // " (FILE:LINE)" follows; empty: none

    // Row r of the table stands on the lines 13 + 11 r to 23 + 11 r.
    auto file = [](const QByteArray &nodeRow, const QByteArray &templateRow) {
        // One template only; the final newline is its empty icon line.
        return "4302\n" + kHeaders + typeRow("pipes", "p", "21") + typeRow("valves", "v", "22") + nodeRow
               + typeRow("element info boxes", "tBox", "9") + templateRow + "\n";
    };
    const QByteArray nodes = typeRow("nodes: internal", "n", "3");
    const QByteArray bigValve = rowLines({"template", "bigValve", "40", "off", "(name)", "red", "yellow",
                                          "100", "blue", "50", "Sans,9,-1,5,75,0,0,0,0,0"});
    QTest::newRow("node symbol size 1e20")
        << file(typeRow("nodes: internal", "n", "1e20"), bigValve) << 2 << 2 << "1000"
        << "size 1e20 in row 3 is outside the range 0 to 1000; 1000 is used:37";
    QTest::newRow("negative size")
        << file(typeRow("nodes: internal", "n", "-4"), bigValve) << 2 << 2 << "0"
        << "size -4 in row 3 is outside the range 0 to 1000; 0 is used:37";
    QTest::newRow("background alpha above 255")
        << file(nodes, rowLines({"template", "bigValve", "40", "off", "(name)", "red", "yellow", "300", "blue",
                                 "50", ""}))
        << 4 << 7 << "255" << "bgr-alpha 300 in row 5 is outside the range 0 to 255; 255 is used:64";
    QTest::newRow("negative border alpha")
        << file(nodes, rowLines({"template", "bigValve", "40", "off", "(name)", "red", "yellow", "100", "blue",
                                 "-1", ""}))
        << 4 << 9 << "0" << "bord-alpha -1 in row 5 is outside the range 0 to 255; 0 is used:66";
    // Only the point size within the font text is replaced; family and the other fields stay as
    // read. The message shows the value as a formatted number, so 1000000 appears as 1e+06.
    QTest::newRow("font of a million points")
        << file(nodes, rowLines({"template", "bigValve", "40", "off", "(name)", "red", "yellow", "100", "blue",
                                 "50", "Sans,1000000,-1,5,75,0,0,0,0,0"}))
        << 4 << 10 << "Sans,200,-1,5,75,0,0,0,0,0"
        << "font size 1e+06 in row 5 is outside the range 1 to 200; 200 is used:67";
    // The bounds belong to the range: 1000 passes unchanged and without a warning.
    QTest::newRow("bounds are kept")
        << file(typeRow("nodes: internal", "n", "1000"), bigValve) << 2 << 2 << "1000" << "";
    // The range check applies to numbers only, so this text reaches the cell as it is, again
    // without a warning.
    QTest::newRow("a size that is no number is left to the plot")
        << file(typeRow("nodes: internal", "n", "big"), bigValve) << 2 << 2 << "big" << "";
}

// A number outside the range that makes sense for its column is read as the
// nearer bound, with one warning naming the row, the value used and the
// file's line; the plot gets the bound at the next apply.
void tst_vfdfile::valuesOutOfRange()
{
    QFETCH(QByteArray, content);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, cell);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vfd.csv"));
    QVERIFY(writeFile(path, content));
    Fixture f;
    // Starts after the fixture is built, so it captures only what reading and applying log.
    LogCapture log;
    f.dialog->readVfdFile(path);
    QCOMPARE(f.cell(row, column), cell);
    const QStringList warnings = log.texts(QtWarningMsg, QStringLiteral("outside the range"));
    // For the rows without a warning the unchanged cell and the silence are the whole check; the
    // apply below is not run for them.
    if (warning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        return;
    }
    // The data cannot know the temporary path, so it gives only the line after the last colon.
    // "... is used:37" is split there and becomes "... is used (PATH:37)".
    const int colon = warning.lastIndexOf(QLatin1Char(':'));
    const QString expected = warning.left(colon) + " (" + path + warning.mid(colon) + ")";
    // Comparing whole lists also proves that there is just one warning; the next check asks the
    // same of the console.
    QCOMPARE(warnings, QStringList{expected});
    QCOMPARE(log.consoleTexts().filter(QStringLiteral("outside the range")), QStringList{expected});
    f.dialog->on_pushButton_apply_clicked();
    // The settings are keyed by the type or template name in column 1, "n" for the node row, so
    // the limited size is looked up under that name.
    if (column == 2)
        QCOMPARE(f.settings.templateSize.at(f.cell(row, 1)), cell.toInt());
    if (column == 10)
        QCOMPARE(f.table->item(row, column)->font().pointSize(), 200);
}

void tst_vfdfile::missingFile()
{
    WiringCheck check;
    LogCapture log;
    Fixture f;
    // Taken before the call, to show that a missing file leaves the texts of the table untouched.
    const auto before = f.rows();
    const QString path = QStringLiteral("/nonexistent/dir/vfd.csv");
    f.dialog->readVfdFile(path);
    QCOMPARE(log.consoleTexts().filter(QStringLiteral("Settings file")),
             QStringList{QStringLiteral("### Settings file ") + path + QStringLiteral(" not found!")});
    QCOMPARE(f.rows(), before);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::failedWrite_data()
{
    QTest::addColumn<QString>("relative"); // below the temporary directory
    // Below a regular file: no directory can be made there, whoever runs.
    QTest::newRow("inside a file") << "plain.txt/vfd.csv";
    // Neither directory level exists. This row would fail if the writer began to create parent
    // directories, since the file would then appear and no warning would come.
    QTest::newRow("missing directory") << "plain.txt.d/none/vfd.csv";
}

void tst_vfdfile::failedWrite()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // Needed by the first row, whose path runs through this file as if it were a directory; the
    // check at the end shows that its content survived the attempt.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), "x"));
    const QString path = dir.filePath(relative);
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.dialog->writeVfdFile(path);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Could not write settings file ") + path), 1);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("x"));
    QVERIFY_WIRED(check);
}

void tst_vfdfile::load_data()
{
    QTest::addColumn<QString>("vfdFile");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("start");

    // The blanks around the path are cut off for the chooser's start, but vfdFile itself must keep
    // them, as the test checks afterwards.
    QTest::newRow("case file, chosen") << " /case/vfd.csv " << true << "/case/vfd.csv";
    QTest::newRow("no case file: the view's path") << "" << true << "/view/path";
    QTest::newRow("cancelled") << "/case/vfd.csv" << false << "/case/vfd.csv";
}

void tst_vfdfile::load()
{
    QFETCH(QString, vfdFile);
    QFETCH(bool, choose);
    QFETCH(QString, start);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    QVERIFY(writeFile(other, fullFile()));
    WiringCheck check;
    LogCapture log;
    Fixture f;
    // Set only after the fixture has filled its table, because filling reads the file named here;
    // this path serves only as the chooser's start.
    f.dialog->vfdFile = vfdFile;
    QList<TarvoDialogs::Request> requests;
    // Answers in place of the file chooser, so the click below runs to its end without a window.
    // The lambda refers to requests, choose and other, which are declared before the guard and so
    // outlive it.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        requests << r;
        TarvoDialogs::Answer a;
        a.accepted = choose;
        a.fileName = choose ? other : QString();
        return a;
    });
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.dialog->findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).kind, TarvoDialogs::Request::OpenFile);
    QCOMPARE(requests.at(0).caption, QStringLiteral("Choose File"));
    QCOMPARE(requests.at(0).dir, start);
    QCOMPARE(requests.at(0).filter, QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // A cancelled chooser reads nothing, and the table keeps its four type rows.
    QCOMPARE(f.table->rowCount(), choose ? kTypeRows + 2 : kTypeRows);
    // The case's file stays the one "Apply and Save" writes; no apply.
    QCOMPARE(f.dialog->vfdFile, vfdFile);
    QCOMPARE(spy.count(), 0);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::applyAndSave()
{
    QTemporaryDir dir;
    WiringCheck check;
    LogCapture log;
    Fixture f;
    // Both paths are set after the table was filled, so this dialog reads neither file and only
    // writes them.
    f.dialog->vfdFile = dir.filePath(QStringLiteral("vfd.csv"));
    f.dialog->plotSettingsFile = dir.filePath(QStringLiteral("plotsettings.ini"));
    f.dialog->findChild<QPushButton *>(QStringLiteral("pushButton_add"))->click();
    // A name of its own lets the row be recognised in the settings and again in the second dialog.
    f.table->item(kTypeRows, 1)->setText(QStringLiteral("mine"));
    // The template table has no place for this value, so finding 17 again proves that the second
    // file was written and read.
    f.settings.symMag = 17;
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.dialog->findChild<QPushButton *>(QStringLiteral("pushButton_applyAndSave"))->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(f.settings.templateSize.count(QStringLiteral("mine")));
    QVERIFY(readFile(f.dialog->vfdFile).startsWith("4302\nlong name\n"));
    // Opens the written file with a separate QSettings object, so the value checked comes from the
    // disk and not from the dialog.
    QCOMPARE(QSettings(f.dialog->plotSettingsFile, QSettings::IniFormat)
                 .value(QStringLiteral("magnitudes/symMag"))
                 .toInt(),
             17);

    // A new dialog restores the table and the functions from both files.
    NetData model;
    PlotSettings settings;
    viewFuncDialog second(&model, &settings, QString());
    // Both paths must be set before fillElementTable, which is the call that reads the files. Set
    // later, the table would have only the four type rows and symMag its default.
    second.vfdFile = f.dialog->vfdFile;
    second.plotSettingsFile = f.dialog->plotSettingsFile;
    second.fillElementTable(kEdgeTypes, kEdgeLabels, kOtherTypes, kOtherLabels, false);
    auto *table = second.findChild<QTableWidget *>(QStringLiteral("tableWidget_elements"));
    QCOMPARE(table->rowCount(), kTypeRows + 1);
    QCOMPARE(table->item(kTypeRows, 1)->text(), QStringLiteral("mine"));
    QCOMPARE(settings.symMag, 17);
    QCOMPARE(settings.colorFunc, f.settings.colorFunc);
    QVERIFY(log.findings().filter(QStringLiteral("Could not write")).isEmpty());
    QVERIFY_WIRED(check);
}

void tst_vfdfile::contentsEncoding_data()
{
    // Two independent pairs: cell is decoded into decoded, and edited is encoded into encoded. The
    // second does not have to start from the first.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("default") << "(name)" << "name" << "name" << "(name)";
    // Encoding turns the comma into "&#44;" and the line break into ";<br />;", then puts brackets
    // around the whole.
    QTest::newRow("comma and line break")
        << "(name)" << "name" << "name, type\nP" << "(name&#44; type;<br />;P)";
    // A line break stays encoded when edited again; the comma comes back.
    QTest::newRow("edited again") << "(name&#44; type;<br />;P)" << "name, type;<br />;P"
                                  << "name, type;<br />;P" << "(name&#44; type;<br />;P)";
    QTest::newRow("no brackets") << "name" << "name" << "" << "()";
    // Decoding copes with a bracket at one end only; encoding always writes both, so a stored
    // answer is complete again.
    QTest::newRow("one bracket only") << "(name" << "name" << "a,b" << "(a&#44;b)";
    QTest::newRow("empty") << "" << "" << "x" << "(x)";
}

void tst_vfdfile::contentsEncoding()
{
    QFETCH(QString, cell);
    QFETCH(QString, decoded);
    QFETCH(QString, edited);
    QFETCH(QString, encoded);
    // The two conversions are checked on their own first, so a failure here is not mistaken for
    // one of the editor.
    QCOMPARE(viewFuncDialog::decodeLabelContents(cell), decoded);
    QCOMPARE(viewFuncDialog::encodeLabelContents(edited), encoded);

    // The editor shows the decoded text and stores the encoded answer.
    WiringCheck check;
    Fixture f;
    f.table->item(0, 4)->setText(cell);
    QList<TarvoMsg::Question> asked;
    // Takes the place of the input dialog and always accepts. It answers within the click, so the
    // question and the new cell text can be checked right after it.
    TarvoMsg::AnswererGuard guard([&](const TarvoMsg::Question &q) {
        asked << q;
        return TarvoMsg::Answer{true, edited};
    });
    f.click(0, 4);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, TarvoMsg::Question::MultiLineText);
    QCOMPARE(asked.at(0).title, QStringLiteral("Label Contents"));
    QCOMPARE(asked.at(0).label, QStringLiteral("Enter description of label contents: "));
    QCOMPARE(asked.at(0).preset, decoded);
    QCOMPARE(f.cell(0, 4), encoded);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::cellEditors_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("before");
    // Zero marks the columns that open no chooser: their cells are left to the table's own
    // editing, or just log a message.
    QTest::addColumn<int>("requests"); // to the chooser
    QTest::addColumn<QString>("after");

    // The guard answers with QColor(12, 34, 56), which is 0c, 22 and 38 in hexadecimal.
    QTest::newRow("color chosen") << 5 << true << "red" << 1 << "#0c2238";
    QTest::newRow("color cancelled") << 5 << false << "red" << 1 << "red";
    QTest::newRow("bgr-color chosen") << 6 << true << "" << 1 << "#0c2238";
    QTest::newRow("bord-color: edited in place") << 8 << true << "blue" << 0 << "blue";
    // "<font>" stands for the text of the chosen font, which the test takes from QFont::toString()
    // and does not spell out.
    QTest::newRow("font chosen") << 10 << true << "Sans,9,-1,5,50,0,0,0,0,0" << 1 << "<font>";
    QTest::newRow("font cancelled") << 10 << false << "Sans,9,-1,5,50,0,0,0,0,0" << 1
                                    << "Sans,9,-1,5,50,0,0,0,0,0";
    QTest::newRow("size: edited in place") << 2 << true << "20" << 0 << "20";
    QTest::newRow("long name: a message") << 0 << true << "pipes" << 0 << "pipes";
}

void tst_vfdfile::cellEditors()
{
    QFETCH(int, column);
    QFETCH(bool, accept);
    QFETCH(QString, before);
    QFETCH(int, requests);
    QFETCH(QString, after);
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.table->item(0, column)->setText(before);
    QFont chosenFont(QStringLiteral("Serif"), 11);
    QList<TarvoDialogs::Request> asked;
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        asked << r;
        TarvoDialogs::Answer a;
        a.accepted = accept;
        a.color = accept ? QColor(12, 34, 56) : QColor();
        // Set on cancel too, so the row "font cancelled" fails if the dialog takes the font
        // without looking at accepted.
        a.font = chosenFont;
        return a;
    });
    f.click(0, column);
    QCOMPARE(asked.size(), requests);
    if (requests) {
        // The chooser starts at what the cell names, with an empty title.
        QVERIFY(asked.at(0).caption.isEmpty());
        if (asked.at(0).kind == TarvoDialogs::Request::Color)
            QCOMPARE(asked.at(0).color, QColor(before));
        else
            QCOMPARE(asked.at(0).font.family(), QStringLiteral("Sans"));
    }
    // The cell stores the choice as text, the form in which it is later written to the file; the
    // two checks after it look at how the cell is displayed.
    QCOMPARE(f.cell(0, column), after == QLatin1String("<font>") ? chosenFont.toString() : after);
    if (column == 5 && accept)
        QCOMPARE(f.table->item(0, column)->background().color(), QColor(12, 34, 56));
    if (column == 10 && accept)
        QCOMPARE(f.table->item(0, column)->font().family(), QStringLiteral("Serif"));
    // Only the long name column logs this; for the other columns the count has to be zero.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Currently, changing symbol only via property "
                                                 "vis.symbol allowed!")),
             column == 0 ? 1 : 0);
    QVERIFY_WIRED(check);
}

void tst_vfdfile::showEditor_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("after");

    QTest::newRow("chosen") << true << "off" << "off";
    QTest::newRow("blank chosen") << true << " " << " ";
    // Cancel empties the cell.
    QTest::newRow("cancelled") << false << "" << "";
}

void tst_vfdfile::showEditor()
{
    QFETCH(bool, accept);
    QFETCH(QString, answer);
    QFETCH(QString, after);
    WiringCheck check;
    Fixture f;
    // Starts with a value, so that the cancelled row can show it being removed and not just
    // absent.
    f.table->item(1, 3)->setText(QStringLiteral("on"));
    QList<TarvoMsg::Question> asked;
    TarvoMsg::AnswererGuard guard([&](const TarvoMsg::Question &q) {
        asked << q;
        return TarvoMsg::Answer{accept, answer};
    });
    f.click(1, 3);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, TarvoMsg::Question::Item);
    QCOMPARE(asked.at(0).title, QStringLiteral("Choose value"));
    QCOMPARE(asked.at(0).label, QStringLiteral("value:"));
    // The list does not start at the cell's present value: the cell holds "on", but no preset is
    // handed over.
    QVERIFY(asked.at(0).preset.isEmpty());
    // A blank first, then the allowed values of "vis".
    QStringList expected = NetMetaData::instance()->getAllowedValues(QStringLiteral("vis"), QString());
    if (expected.isEmpty())
        expected = QStringList{"auto", "on", "off"};
    expected.prepend(QStringLiteral(" "));
    QCOMPARE(asked.at(0).items, expected);
    QCOMPARE(f.cell(1, 3), after);
    QVERIFY_WIRED(check);
}

// Provides main() with a QApplication, which the dialog's widgets need. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_vfdfile)
#include "tst_vfdfile.moc"
