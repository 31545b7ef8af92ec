// The categories dock: reading and saving "catdef.csv", the map it sends,
// the fixed fromSearch row, the buttons and the slots of the search dock.

#include "docks/tarvonetobjectcats.h"

#include "filesizelimit.h"
#include "logcapture.h"
#include "testfiles.h"
#include "unreadablekinds.h"
#include "wiringcheck.h"

#include <QAbstractButton>
#include <QDir>
#include <QIcon>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Prefix of the Qt resource paths. A test appends the part below it, such as "actions/search.png",
// to build the icon that it expects.
const QString iconDir = QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/");

// Searches the dock's children by object name on each call. The callers use the result unchecked,
// so renaming the widget in the form makes them dereference null.
QTableWidget *tableOf(TarvoNetObjectCats &dock)
{
    return dock.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// Each row as "category;name;type;prop;value" with "[x]" in front when its
// box is checked and "[~]" when partly checked, in the table's order.
QStringList rowsOf(TarvoNetObjectCats &dock)
{
    QTableWidget *table = tableOf(dock);
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        const Qt::CheckState state = table->item(r, 0)->checkState();
        // A checked row c1 with a, b, c, d becomes "[x]c1;a;b;c;d". A category text that itself
        // starts with "[x]" looks the same here, so only the row's place in the sorted table tells
        // the two apart.
        rows << (state == Qt::Checked ? "[x]" : state == Qt::PartiallyChecked ? "[~]" : "")
                    + cells.join(';');
    }
    return rows;
}

// Returns the first row with exactly this category text, case included, or -1. Sorting moves rows
// after edits, so the tests look a row up again each time and do not keep its number.
int rowNamed(TarvoNetObjectCats &dock, const QString &name)
{
    QTableWidget *table = tableOf(dock);
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->text() == name)
            return r;
    return -1;
}

void makeCurrent(TarvoNetObjectCats &dock, const QString &name)
{
    const int row = rowNamed(dock, name);
    // On failure the macro returns from this helper only. The test is marked as failed but runs
    // on, with the current cell left as it was.
    QVERIFY2(row >= 0, qPrintable(name));
    tableOf(dock)->setCurrentCell(row, 1);
}

// QIcon has no comparison of its own, so icons are drawn at one size and in one pixel format and
// compared as images. Two null icons would give equal null images, which is why form() tests for a
// null icon first.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The fixed row as a new dock shows it: the property criterion is preset to "^name$" and the other
// criteria are empty.
QString fromSearchRow = QStringLiteral("fromSearch;;;^name$;");
// The two comment lines that a save puts at the top of the file. The saving tests compare whole
// files byte by byte, so a change in the writer's header must be repeated here.
const QByteArray fileHeader = "# format (besides comment lines) per LINE:\n"
                              "# category;name;type;prop;value/formula\n";

// A dock whose file is `path`, reloaded, with a spy on its maps.
struct Fixture
{
    // Members are built in the order of declaration and destroyed in reverse. The check therefore
    // exists before the dock is constructed, and the spy comes last because it needs the finished
    // dock.
    WiringCheck check;
    TarvoNetObjectCats dock;
    QSignalSpy maps{&dock, &TarvoNetObjectCats::catChanged};

    explicit Fixture(const QString &path = QString())
    {
        // Setting the path does not read the file; the click on Reload below does that. With an
        // empty path no reading is started, and the dock keeps the content it was constructed
        // with.
        dock.setCategoriesFile(path);
        if (!path.isEmpty())
            dock.on_pushButtonReload_clicked();
        // The reload sends a map of its own when the file can be read. Dropping it here lets the
        // tests count only what their own steps send.
        maps.clear();
    }
    // Needs at least one recorded signal, since last() must not be called on an empty list. Tests
    // compare maps.count() first or call it after a step that sends.
    CatMap lastMap() const { return maps.last().at(0).value<CatMap>(); }
};

} // namespace

class TestTarvoNetObjectCats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a temporary folder that
    // could not be made fails there with a clear cause.
    void init() { QVERIFY(m_dir.isValid()); }

    void form_data();
    void form();
    void constructedAlone();
    void reader_data();
    void reader();
    void unreadableFile_data();
    void unreadableFile();
    void demoCategories();
    void writerRoundTrip();
    void saveOfCommentsOnly();
    void saveRefusesFieldSeparator();
    void saveFailureReported_data();
    void saveFailureReported();
    void tableToCatMap_data();
    void tableToCatMap();
    void addNamesAfterRemove();
    void addCategory();
    void addToCurrentCategory_data();
    void addToCurrentCategory();
    void updateTempCategory();
    void applyRemoveSaveSendMaps();
    void applyIcons();
    void showInTable();
    void toSearch();

private:
    // The folder is shared by all tests of the class, and a file written by one is still there for
    // the next. Tests that need the file to be absent remove it first.
    QString path(const QString &name = QStringLiteral("catdef.csv")) const
    {
        return m_dir.filePath(name);
    }
    // Lives as long as the test object and deletes the folder with its content when destroyed.
    QTemporaryDir m_dir;
};

void TestTarvoNetObjectCats::form_data()
{
    // The object names are looked up at run time, so a renamed button shows up as a failed row and
    // not as a compile error. An empty text stands for a button that shows its icon only.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("icon");
    QTest::newRow("Add") << "toolButtonAdd" << "Add" << "add category" << "actions/edit_add.png";
    QTest::newRow("Remove") << "toolButtonRemove" << "Remove" << "remove"
                            << "actions/edit_remove.png";
    QTest::newRow("to Search")
        << "toolButtonToSearch" << "to Search"
        << "Use criteria of selected category for an element search (Search widget)"
        << "actions/search.png";
    QTest::newRow("show in table") << "toolButtonShowInTable" << "" << "show in table"
                                   << "mimetypes/spreadsheet_document.png";
    QTest::newRow("save") << "pushButtonOK" << "" << "save to file" << "actions/filesave.png";
    QTest::newRow("reload") << "pushButtonReload" << "" << "reload from file"
                            << "actions/agt_reload.png";
    QTest::newRow("apply") << "pushButtonUse" << "" << "apply" << "actions/agt_update_misc.png";
}

void TestTarvoNetObjectCats::form()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, icon);
    Fixture f;
    auto *button = f.dock.findChild<QAbstractButton *>(object);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->toolTip(), toolTip);
    // Must come before the image comparison, which two null icons would pass.
    QVERIFY(!button->icon().isNull());
    QCOMPARE(iconImage(button->icon()), iconImage(QIcon(iconDir + icon)));
    QVERIFY_WIRED(f.check);
}

// Without a path the dock holds the fromSearch row alone, which the user
// can select but neither edit nor check.
void TestTarvoNetObjectCats::constructedAlone()
{
    Fixture f;
    QCOMPARE(f.dock.objectName(), QStringLiteral("TarvoNetObjectCats"));
    QCOMPARE(f.dock.windowTitle(), QStringLiteral("Element Categories"));
    QTableWidget *table = tableOf(f.dock);
    QCOMPARE(table->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"category", "name", "type", "property", "value"}));
    // With sorting on, changing a category text can move its row at once. The expected row lists
    // in this class are therefore in sorted order, by character code: capitals before "[" and "["
    // before small letters.
    QVERIFY(table->isSortingEnabled());

    QCOMPARE(rowsOf(f.dock), QStringList{fromSearchRow});
    // The flags are compared as a whole, so ItemIsEnabled must be missing too. That is what keeps
    // the row from becoming current, as updateTempCategory() checks.
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->item(0, c)->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
    // The fixed row is part of the map even when no search has filled it.
    QCOMPARE(f.dock.tableToCatMap().keys(), QStringList{"fromSearch"});
    QVERIFY_WIRED(f.check);
}

void TestTarvoNetObjectCats::reader_data()
{
    // Kept apart from the content, because a missing file and a file without categories are two
    // cases, though both leave the fixed row alone.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("reported"); // lines with "Line contains less than 5 entries!"

    QTest::newRow("no file") << false << QByteArray() << QStringList{fromSearchRow} << QList<int>();
    QTest::newRow("comment lines only")
        << true << QByteArray(fileHeader + "#;a;b;c;d\n") << QStringList{fromSearchRow} << QList<int>();
    // Fields after the fifth are dropped without a report; only too few fields are an error.
    QTest::newRow("seven fields: the first five")
        << true << QByteArray("c1;n;t;p;v;six;seven\n")
        << QStringList{"c1;n;t;p;v", fromSearchRow} << QList<int>();
    QTest::newRow("four fields reported, the rest read")
        << true << QByteArray("c1;n;t;p\nc2;a;b;c;d\n") << QStringList{"c2;a;b;c;d", fromSearchRow}
        << QList<int>{1};
    // Four separators make five fields, so this line is complete although only the category has
    // text.
    QTest::newRow("empty fields kept")
        << true << QByteArray("c1;;;;\n") << QStringList{"c1;;;;", fromSearchRow} << QList<int>();
    QTest::newRow("fields trimmed")
        << true << QByteArray(" c1 ; n ;\tt ; p ; v \n") << QStringList{"c1;n;t;p;v", fromSearchRow}
        << QList<int>();
    QTest::newRow("blank before # is no comment")
        << true << QByteArray(" # c;a;b;c;d\n #x\n")
        << QStringList{"# c;a;b;c;d", fromSearchRow} << QList<int>{2};
    QTest::newRow("line of blanks reported, empty line skipped")
        << true << QByteArray("   \n\nc1;a;b;c;d\n") << QStringList{"c1;a;b;c;d", fromSearchRow}
        << QList<int>{1};
    QTest::newRow("line counted through comments and empty lines")
        << true << QByteArray("# c\n\nc1;a;b;c;d\nshort;x\n")
        << QStringList{"c1;a;b;c;d", fromSearchRow} << QList<int>{4};
    // The order proves that the mark was taken off the first name: "Rep" sorts before "[X]Up",
    // whereas "[x]Rep" as text would come after it. In " x[x]" the mark is not at the start, so it
    // stays part of the name.
    QTest::newRow("[x] marks, [X] does not")
        << true << QByteArray("[x]Rep;a;b;c;d\n[X]Up;a;b;c;d\n x[x];a;b;c;d\n")
        << QStringList{"[x]Rep;a;b;c;d", "[X]Up;a;b;c;d", fromSearchRow, "x[x];a;b;c;d"} << QList<int>();
    // The table then holds two rows of that name, the fixed one with its preset and an ordinary
    // one with the values of the file.
    QTest::newRow("a fromSearch line is an ordinary row")
        << true << QByteArray("fromSearch;a;b;c;d\n")
        << QStringList{fromSearchRow, "fromSearch;a;b;c;d"} << QList<int>();
    // The carriage return must not stay in the last cell, which would otherwise read "v\r".
    QTest::newRow("Windows line ends")
        << true << QByteArray("c1;n;t;p;v\r\nc2;a;b;c;d\r\n")
        << QStringList{"c1;n;t;p;v", "c2;a;b;c;d", fromSearchRow} << QList<int>();
    // The bytes are given as escapes so that the encoding of this source file does not matter. The
    // last line counts although no line end follows it.
    QTest::newRow("UTF-8 text, no last line end")
        << true << QByteArray("K\xc3\xa4se;^\xc3\x84;;;\xe2\x82\xac")
        << QStringList{QString::fromUtf8("K\xc3\xa4se;^\xc3\x84;;;\xe2\x82\xac"), fromSearchRow} << QList<int>();
}

void TestTarvoNetObjectCats::reader()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, reported);

    // An earlier data row or test may have left a file in the shared folder, and "no file" needs
    // it gone.
    QFile::remove(path());
    if (exists)
        QVERIFY(writeFile(path(), content));

    // Must start before the dock is made, since the reload in the fixture already reports the
    // short lines.
    LogCapture log;
    Fixture f(path());
    // A second reading of the same file. It has to replace the rows: if it added to them, every
    // category would appear twice in the comparison below.
    f.dock.on_pushButtonReload_clicked();

    QCOMPARE(rowsOf(f.dock), rows);
    // Each short line is named with the file and its line number, once per
    // reading (the dock reads the file when made and on Reload).
    QCOMPARE(log.consoleCount(QStringLiteral("Line contains less than 5 entries!")),
             2 * reported.size());
    for (int line : reported) {
        const QString text = QStringLiteral("Line contains less than 5 entries! (%1:%2)").arg(path()).arg(line);
        QCOMPARE(log.consoleTexts().count(text), 2);
    }
    // A file that does not exist is a normal start and is not reported either.
    QCOMPARE(log.consoleCount(QStringLiteral("not found")), 0);
    // Every reading sends one map of the table.
    QCOMPARE(f.maps.count(), 1);
    QCOMPARE(f.lastMap().keys(), f.dock.tableToCatMap().keys());
    QVERIFY(f.lastMap().contains(QStringLiteral("fromSearch")));

    // Rows from the file are editable and checkable.
    QTableWidget *table = tableOf(f.dock);
    for (int r = 0; r < table->rowCount(); ++r) {
        // The category alone would not do, because a file may hold a fromSearch line as well. That
        // row has "a" as its name criterion and so goes through the checks below, while the fixed
        // row has none.
        if (table->item(r, 1)->text().isEmpty() && table->item(r, 0)->text() == "fromSearch")
            continue; // the fixed row
        QVERIFY(table->item(r, 0)->flags() & Qt::ItemIsUserCheckable);
        for (int c = 0; c < 5; ++c)
            QVERIFY(table->item(r, c)->flags() & Qt::ItemIsEditable);
    }
    QVERIFY_WIRED(f.check);
}

// A categories file that exists but cannot be read (a directory of that
// name, a pipe, a device): a console line with the file and why, never "not
// found", the fromSearch row alone, no map.
void TestTarvoNetObjectCats::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    // The directory is made by the test itself with mkpath(), so it is added by hand. The other
    // kinds come from the shared list together with their wording.
    QTest::newRow("directory") << "directory" << "is a directory, not a file";
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::newRow(qPrintable(k.name)) << k.name << k.words;
}

void TestTarvoNetObjectCats::unreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    // A folder of the row's own, so that no row depends on another's end.
    const QString dirPath = path(QString(kind).replace('/', '_') + QStringLiteral("/catdef.csv"));
    QVERIFY(QDir().mkpath(QFileInfo(dirPath).absolutePath()));
    if (kind == "directory")
        QVERIFY(QDir().mkpath(dirPath));
    else
        QVERIFY(makeUnreadable(dirPath, kind, 0));
    // The dock first reads a good file, so that there is a category to lose. The check that only
    // the fixed row remains then shows that a failed reading clears the old rows.
    QVERIFY(writeFile(path(), "c1;a;b;c;d\n"));
    Fixture f(path());
    QCOMPARE(rowsOf(f.dock).size(), 2);

    // Begun after the good reading, so the single line counted below belongs to the failing
    // reload.
    LogCapture log;
    f.dock.setCategoriesFile(dirPath);
    f.dock.on_pushButtonReload_clicked();
    QCOMPARE(rowsOf(f.dock), QStringList{fromSearchRow});
    const QStringList told = log.consoleTexts();
    QCOMPARE(told.size(), 1);
    // Only the start is compared, with the path and the kind of obstacle. Whatever the message
    // says after that is left open.
    QVERIFY2(told.front().startsWith(QStringLiteral("### Categories file ") + dirPath + " " + words),
             qPrintable(told.front()));
    // The fixture has cleared the spy, so this shows that the failed reload sends nothing,
    // although it did change the table.
    QCOMPARE(f.maps.count(), 0);
}

void TestTarvoNetObjectCats::demoCategories()
{
    LogCapture log;
    // The compiler joins the macro and the literal into one path, so the test does not depend on
    // the folder it is started from.
    Fixture f(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/catdef.csv"));
    // The shipped example must load without a single console line, so a short or otherwise faulty
    // line in it fails here.
    QCOMPARE(log.console, QStringList());
    const CatMap map = f.dock.tableToCatMap();
    QCOMPARE(map.keys(), (QStringList{"compressors", "fromSearch", "large pipes",
                                      "pressure above 68 bar", "western branch"}));
    QCOMPARE(map.value("compressors").type, QStringLiteral("^c$"));
    // In the file the text is ^0\.[6-9], with one backslash. It matches values that begin with 0.6
    // to 0.9.
    QCOMPARE(map.value("large pipes").value, QStringLiteral("^0\\.[6-9]"));
    // A value cell with "@ELE" in it goes to the formula field and leaves the value field empty.
    // The report flag comes from the row's check box.
    const CatRecord formula = map.value("pressure above 68 bar");
    QVERIFY(formula.report);
    QCOMPARE(formula.formula, QStringLiteral("p@ELE>68"));
    QVERIFY(formula.value.isEmpty());
}

// Saved rows come back as they were; fromSearch is never saved; a name that
// the user begins with "[x]" comes back checked without it.
void TestTarvoNetObjectCats::writerRoundTrip()
{
    QFile::remove(path());
    Fixture f(path());
    // The list holds name, type, property and value, in the order of the columns; the category
    // follows as an argument of its own.
    f.dock.addCategory({"^K", "^c$", "^name$", ""}, "comp");
    f.dock.addCategory({"", "", "^p$", "^6"}, "pressure");
    // The row is not checked here; "[x]" is part of its text. In the file this looks the same as a
    // checked row called "typed", and so it is read back as one.
    f.dock.addCategory({"", "", "^name$", "p@ELE>60"}, "[x]typed");
    f.dock.addCategory({QString::fromUtf8("^\xc3\xa4"), "", "", ""}, "umlaut");
    // Gives the fixed row some content, so that it would be noticed in the saved file if it were
    // written.
    f.dock.updateTempCategory({"searched", "", "", ""});
    tableOf(f.dock)->item(rowNamed(f.dock, "pressure"), 0)->setCheckState(Qt::Checked);

    f.dock.on_pushButtonOK_clicked();
    // Rows are written in table order. "[x]typed" leads because "[" sorts before "c", and pressure
    // gets its mark only on writing. The fixed row, which lies between comp and pressure, is left
    // out.
    QCOMPARE(readFile(path()),
             QByteArray(fileHeader
                        + "[x]typed;;;^name$;p@ELE>60\n"
                          "comp;^K;^c$;^name$;\n"
                          "[x]pressure;;;^p$;^6\n"
                        + QString::fromUtf8("umlaut;^\xc3\xa4;;;\n").toUtf8()));

    f.dock.on_pushButtonReload_clicked();
    // Now "typed" sorts after "pressure", which proves that the mark has left the text and has
    // become the check state.
    QCOMPARE(rowsOf(f.dock), (QStringList{"comp;^K;^c$;^name$;", fromSearchRow,
                                          "[x]pressure;;;^p$;^6", "[x]typed;;;^name$;p@ELE>60",
                                          QString::fromUtf8("umlaut;^\xc3\xa4;;;")}));
    QCOMPARE(f.lastMap().value("umlaut").name, QString::fromUtf8("^\xc3\xa4"));
}

void TestTarvoNetObjectCats::saveOfCommentsOnly()
{
    QVERIFY(writeFile(path(), fileHeader + "# nothing else\n"));
    Fixture f(path());
    f.dock.on_pushButtonOK_clicked();
    // The file is written anew from the table, so comments of the user are lost and only the
    // standard header remains.
    QCOMPARE(readFile(path()), fileHeader);
}

// A cell holding ";" (or a line break) cannot be kept by the file: nothing
// is written and the categories concerned are named.
void TestTarvoNetObjectCats::saveRefusesFieldSeparator()
{
    const QByteArray before = "old;a;b;c;d\n";
    QVERIFY(writeFile(path(), before));
    Fixture f(path());
    // Written out, "a;b" would be read back as two fields and push the ones after it one column to
    // the right. The line break in the third category would split its row over two lines.
    f.dock.addCategory({"a;b", "", "", ""}, "semi");
    f.dock.addCategory({"", "", "", "x"}, "fine");
    f.dock.addCategory({"", "", "", "x\ny"}, "broken");
    // Each of the added categories has sent a map. They are dropped so that the last check counts
    // the save alone.
    f.maps.clear();

    LogCapture log;
    f.dock.on_pushButtonOK_clicked();
    // The save is all or nothing: "fine" could be stored, but the file keeps its former bytes all
    // the same.
    QCOMPARE(readFile(path()), before);
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    // The names come in table order, not in the order they were added, and "fine", which would
    // stand between them, is not named.
    QVERIFY2(warnings.at(0).contains("broken, semi"), qPrintable(warnings.at(0)));
    QVERIFY(warnings.at(0).contains(path()));
    // A refused save sends no map either, unlike a successful one.
    QCOMPARE(f.maps.count(), 0);
}

void TestTarvoNetObjectCats::saveFailureReported_data()
{
    QTest::addColumn<bool>("inFile");     // the path lies inside a regular file
    QTest::addColumn<qint64>("limit");    // file-size limit while saving; -1: none
    QTest::addColumn<QString>("message"); // with the path and "! (reason)" after it

    // A path inside a regular file cannot be opened, whoever runs the test.
    QTest::newRow("folder is a file") << true << qint64(-1)
                                      << "Could not open categories file %1! (Not a directory)";
    // The file opens, but nothing or only a part of it can be written.
    QTest::newRow("full disk") << false << qint64(0)
                               << "Could not write categories file %1! (File too large)";
    // The header takes 43 and 40 bytes, 83 together, so a limit of 50 lies 7 bytes into its second
    // line. The write starts well and fails before the first category.
    QTest::newRow("full disk part-way")
        << false << qint64(50) << "Could not write categories file %1! (File too large)";
}

// A failed save says whether the file could not be opened or not be
// written, with the reason as the system gives it, keeps the previous file
// and sends nothing.
void TestTarvoNetObjectCats::saveFailureReported()
{
    QFETCH(bool, inFile);
    QFETCH(qint64, limit);
    QFETCH(QString, message);
    const QByteArray previous = "# previous\nold;a;b;c;d\n";
    // A folder of its own, so that nothing else stands beside the files.
    QTemporaryDir folder(path("failing-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString plain = folder.filePath("plain");
    const QString file = folder.filePath("catdef.csv");
    QVERIFY(writeFile(plain, previous));
    QVERIFY(writeFile(file, previous));
    // For the first case "plain" is a regular file used as if it were a folder, so opening the
    // path below it fails.
    const QString target = inFile ? plain + "/catdef.csv" : file;
    Fixture f(target);
    f.dock.addCategory({"", "", "", ""}, "kept");
    f.dock.addCategory({"^a", "^b$", "c", "d"}, "a category with a longer name");
    // The two calls above have each sent a map; only the save is to be counted.
    f.maps.clear();

    LogCapture log;
    {
        // Held by a pointer because only some rows need a limit. The guard goes out of scope with
        // this block, before the files are read and compared.
        std::unique_ptr<FileSizeLimit> fullDisk;
        if (limit >= 0) {
            fullDisk.reset(new FileSizeLimit(limit));
            // If the limit were not in force, the save would succeed and the checks below would
            // fail for a misleading reason.
            QVERIFY(fullDisk->isSet());
        }
        f.dock.on_pushButtonOK_clicked();
    }
    // The first check allows one critical message in all, and the next one requires it to match
    // the whole expected text, path and reason included.
    QCOMPARE(log.texts(QtCriticalMsg).size(), 1);
    QCOMPARE(log.count(QtCriticalMsg, message.arg(target)), 1);
    QCOMPARE(f.maps.count(), 0);
    // The edits stay in the table after a failed save, so the user can try again.
    QVERIFY(rowNamed(f.dock, "kept") >= 0);
    QCOMPARE(readFile(plain), previous);
    // In the part-way case this shows that the old content is not cut off before the new content
    // is complete.
    QCOMPARE(readFile(file), previous);
    // entryList() sorts by name. A half-written file left beside the two under a visible name
    // would appear here as a third entry.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             (QStringList{"catdef.csv", "plain"}));
}

void TestTarvoNetObjectCats::tableToCatMap_data()
{
    // One row: category, check state, criteria name, type, prop, value.
    QTest::addColumn<QStringList>("rows");
    // One check state for each entry of "rows", matched by index. They are stored as int and cast
    // back to Qt::CheckState when the row is filled.
    QTest::addColumn<QList<int>>("checks");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("record"); // name, value, type, prop, formula, report

    QTest::newRow("regular expression value")
        << QStringList{"c;n;t;p;^6"} << QList<int>{Qt::Unchecked} << "c"
        << QStringList{"n", "^6", "t", "p", "", "false"};
    // The value cell decides: "p@ELE>0.1" contains "@ELE", so it becomes the formula and the value
    // stays empty. The same text with "@ele" in the next row is kept as a value.
    QTest::newRow("@ELE makes a formula")
        << QStringList{"c;;;^name$;p@ELE>0.1"} << QList<int>{Qt::Checked} << "c"
        << QStringList{"", "", "", "^name$", "p@ELE>0.1", "true"};
    QTest::newRow("@ele in other case is a value")
        << QStringList{"c;;;^name$;p@ele>0.1"} << QList<int>{Qt::Unchecked} << "c"
        << QStringList{"", "p@ele>0.1", "", "^name$", "", "false"};
    QTest::newRow("partly checked counts as report")
        << QStringList{"c;;;;"} << QList<int>{Qt::PartiallyChecked} << "c"
        << QStringList{"", "", "", "", "", "true"};
    // The later row replaces the whole record, the report flag included: the first row is checked
    // and the second is not, and the result is "false".
    QTest::newRow("repeated name: the later row")
        << QStringList{"c;first;;;", "c;second;;;"} << QList<int>{Qt::Checked, Qt::Unchecked}
        << "c" << QStringList{"second", "", "", "", "", "false"};
    QTest::newRow("names compare case-sensitively")
        << QStringList{"c;lower;;;", "C;upper;;;"} << QList<int>{Qt::Unchecked, Qt::Unchecked}
        << "c" << QStringList{"lower", "", "", "", "", "false"};
}

void TestTarvoNetObjectCats::tableToCatMap()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, checks);
    QFETCH(QString, key);
    QFETCH(QStringList, record);

    Fixture f;
    QTableWidget *table = tableOf(f.dock);
    // With sorting on, setting the category cell could move the row at once, and the following
    // cells would land in another row. It also keeps the order of entry, on which the repeated
    // name case depends.
    table->setSortingEnabled(false);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows.at(i).split(';');
        const int r = table->rowCount();
        table->insertRow(r);
        for (int c = 0; c < 5; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        table->item(r, 0)->setCheckState(Qt::CheckState(checks.at(i)));
    }

    const CatMap map = f.dock.tableToCatMap();
    QVERIFY(map.contains("fromSearch"));
    QVERIFY(map.contains(key));
    const CatRecord rec = map.value(key);
    // The flag is turned into text so that one comparison covers the whole record, and a failure
    // shows which field differs.
    QCOMPARE((QStringList{rec.name, rec.value, rec.type, rec.prop, rec.formula,
                          rec.report ? "true" : "false"}),
             record);
    // The regex flag is set in every case here, also when the row holds a formula.
    QVERIFY(rec.regex);
}

// Add names a row "Cat" and the row count, or a higher number when a row
// has that name already.
void TestTarvoNetObjectCats::addNamesAfterRemove()
{
    Fixture f;
    f.dock.on_toolButtonAdd_clicked();
    f.dock.on_toolButtonAdd_clicked();
    // The fixed row counts too: with it, the first new row is number 2 and the second number 3.
    QCOMPARE(rowsOf(f.dock), (QStringList{"Cat2;;;;", "Cat3;;;;", fromSearchRow}));
    // Add alone sends nothing; the table waits for Apply.
    QCOMPARE(f.maps.count(), 0);

    makeCurrent(f.dock, "Cat2");
    f.dock.on_toolButtonRemove_clicked();
    f.dock.on_toolButtonAdd_clicked();
    // After the removal two rows are left, so the next number would be 3. "Cat3" is taken, and the
    // name becomes "Cat4".
    QCOMPARE(rowsOf(f.dock), (QStringList{"Cat3;;;;", "Cat4;;;;", fromSearchRow}));
    // The new row is made current and stays so after sorting, so the user can go on with it at
    // once.
    QCOMPARE(tableOf(f.dock)->currentRow(), rowNamed(f.dock, "Cat4"));
    QCOMPARE(f.dock.tableToCatMap().size(), 3);
}

void TestTarvoNetObjectCats::addCategory()
{
    Fixture f;
    f.dock.addCategory({"n", "t", "p", "v"}, "one");
    // Unlike the Add button, this call sends the map immediately.
    QCOMPARE(f.maps.count(), 1);
    QCOMPARE(f.lastMap().value("one").type, QStringLiteral("t"));

    // A name that exists: nothing.
    f.dock.addCategory({"x", "x", "x", "x"}, "one");
    QCOMPARE(f.maps.count(), 1);
    QCOMPARE(rowsOf(f.dock), (QStringList{fromSearchRow, "one;n;t;p;v"}));

    // Without a name (the search dock's "Add Cat"): always a new row.
    f.dock.addCategory(QStringList{"a", "b", "c", "d"});
    f.dock.addCategory(QStringList{"a", "b", "c", "d"});
    QCOMPARE(rowsOf(f.dock),
             (QStringList{"Cat3;a;b;c;d", "Cat4;a;b;c;d", fromSearchRow, "one;n;t;p;v"}));
    // One map for "one" and one for each of the two unnamed calls; the refused repeat has sent
    // none.
    QCOMPARE(f.maps.count(), 3);
}

void TestTarvoNetObjectCats::addToCurrentCategory_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("maps");
    // Column by column: "a" and "b" give "a|b", the empty type takes "c", the property "x" stays
    // because nothing is added, and the empty value takes "d". No stray "|" appears beside an
    // empty part.
    QTest::newRow("joined with |, empty criteria left out")
        << true << QStringList{"b", "c", "", "d"} << "c1;a|b;c;x;d" << 1;
    // The list must have all four criteria. A shorter one is ignored as a whole, so neither the
    // row changes nor a map is sent.
    QTest::newRow("three criteria: nothing") << true << QStringList{"b", "c", "d"} << "c1;a;;x;" << 0;
    QTest::newRow("no current row: nothing")
        << false << QStringList{"b", "c", "", "d"} << "c1;a;;x;" << 0;
}

void TestTarvoNetObjectCats::addToCurrentCategory()
{
    QFETCH(bool, current);
    QFETCH(QStringList, added);
    QFETCH(QString, row);
    QFETCH(int, maps);

    QVERIFY(writeFile(path(), "c1;a;;x;\n"));
    Fixture f(path());
    // Both branches set the state explicitly, so the result does not depend on which cell is
    // current after a reload.
    if (current)
        makeCurrent(f.dock, "c1");
    else
        tableOf(f.dock)->setCurrentCell(-1, -1);
    f.dock.addToCurrentCategory(added);
    QCOMPARE(rowsOf(f.dock), (QStringList{row, fromSearchRow}));
    QCOMPARE(f.maps.count(), maps);
}

// The search dock rewrites the fromSearch row, which stays fixed and is
// part of the map sent.
void TestTarvoNetObjectCats::updateTempCategory()
{
    Fixture f;
    f.dock.updateTempCategory({"^N", "^n$", "^p$", "p@ELE>1"});
    // The row is rewritten in place; a second fromSearch row would appear in this list.
    QCOMPARE(rowsOf(f.dock), QStringList{"fromSearch;^N;^n$;^p$;p@ELE>1"});
    QTableWidget *table = tableOf(f.dock);
    for (int c = 0; c < 5; ++c)
        QCOMPARE(table->item(0, c)->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
    QCOMPARE(f.maps.count(), 1);
    const CatRecord rec = f.lastMap().value("fromSearch");
    // The search row is split in the same way as the others: a value with "@ELE" goes to the
    // formula and leaves the value empty.
    QCOMPARE(rec.formula, QStringLiteral("p@ELE>1"));
    QVERIFY(rec.value.isEmpty());

    // The fixed row never becomes current, so Remove cannot take it.
    table->setCurrentCell(0, 0);
    // Qt makes only enabled items current, and this row lacks ItemIsEnabled. Giving it that flag
    // would let Remove delete it.
    QCOMPARE(table->currentRow(), -1);
    f.dock.on_toolButtonRemove_clicked();
    QCOMPARE(rowsOf(f.dock), QStringList{"fromSearch;^N;^n$;^p$;p@ELE>1"});

    // Taken out of the table by other means, it comes back.
    table->removeRow(0);
    // The row has to be created again here, with its fixed flags, as the last comparison checks.
    f.dock.updateTempCategory({"x", "", "", ""});
    QCOMPARE(rowsOf(f.dock), QStringList{"fromSearch;x;;;"});
    QCOMPARE(table->item(0, 1)->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
}

void TestTarvoNetObjectCats::applyRemoveSaveSendMaps()
{
    QFile::remove(path());
    Fixture f(path());
    f.dock.on_toolButtonAdd_clicked();
    // Editing a cell sends nothing by itself, so the count of 1 after Apply belongs to Apply
    // alone.
    tableOf(f.dock)->item(rowNamed(f.dock, "Cat2"), 2)->setText("^k$");

    f.dock.on_pushButtonUse_clicked();
    QCOMPARE(f.maps.count(), 1);
    QCOMPARE(f.lastMap().value("Cat2").type, QStringLiteral("^k$"));

    f.dock.on_pushButtonOK_clicked();
    // A successful save applies the table too and adds the second map.
    QCOMPARE(f.maps.count(), 2);
    QCOMPARE(f.lastMap().keys(), (QStringList{"Cat2", "fromSearch"}));

    makeCurrent(f.dock, "Cat2");
    f.dock.on_toolButtonRemove_clicked();
    // Remove takes effect at once, without Apply, in contrast to Add.
    QCOMPARE(f.maps.count(), 3);
    QCOMPARE(f.lastMap().keys(), QStringList{"fromSearch"});
    // The file changes only on Save.
    QCOMPARE(readFile(path()), QByteArray(fileHeader + "Cat2;;^k$;;\n"));
}

// Pending after any cell change, applied after every apply; both resource
// names are given without their extension.
void TestTarvoNetObjectCats::applyIcons()
{
    Fixture f;
    auto *apply = f.dock.findChild<QAbstractButton *>("pushButtonUse");
    const QImage applied = iconImage(QIcon(iconDir + "actions/agt_update_misc.png"));
    const QImage pending = iconImage(QIcon(iconDir + "actions/agt_update_recommended1.png"));
    // If the two images were equal, for example both null because of wrong paths, the comparisons
    // below could not tell the states apart.
    QVERIFY(applied != pending);
    QCOMPARE(iconImage(apply->icon()), applied);

    f.dock.on_toolButtonAdd_clicked();
    QCOMPARE(iconImage(apply->icon()), pending);
    f.dock.on_pushButtonUse_clicked();
    QCOMPARE(iconImage(apply->icon()), applied);
    // The preceding Apply has reset the icon, so this shows that editing a single cell is enough
    // to mark the table as pending.
    tableOf(f.dock)->item(rowNamed(f.dock, "Cat2"), 1)->setText("edited");
    QCOMPARE(iconImage(apply->icon()), pending);
    // The one map comes from Apply; adding the row and editing its cell only changed the icon.
    QCOMPARE(f.maps.count(), 1);
}

void TestTarvoNetObjectCats::showInTable()
{
    QVERIFY(writeFile(path(), "c1;a;b;c;d\n"));
    Fixture f(path());
    QSignalSpy shown(&f.dock, &TarvoNetObjectCats::showInTable);

    LogCapture log;
    // Without a current row there is no category to show, so the call ends with the hint and does
    // not even apply the table.
    tableOf(f.dock)->setCurrentCell(-1, -1);
    f.dock.on_toolButtonShowInTable_clicked();
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Mark a row first!")), 1);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(f.maps.count(), 0);

    // No value table yet: once to make it, once to reach it.
    makeCurrent(f.dock, "c1");
    f.dock.on_toolButtonShowInTable_clicked();
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("c1"));
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("c1"));
    // The table is applied once per click, although the signal for the value table goes out twice.
    QCOMPARE(f.maps.count(), 1);

    // A value table exists, even hidden: once.
    QWidget table;
    // The window is never shown; its title is the only thing that sets it apart from other
    // widgets. The local widget disappears at the end of the test, so it does not affect the
    // others.
    table.setWindowTitle("Table of Vector Values - case1");
    shown.clear();
    f.dock.on_toolButtonShowInTable_clicked();
    QCOMPARE(shown.count(), 1);
}

void TestTarvoNetObjectCats::toSearch()
{
    QVERIFY(writeFile(path(), "c1;^K;^c$;^name$;p@ELE>1\n"));
    Fixture f(path());
    QSignalSpy searched(&f.dock, &TarvoNetObjectCats::toSearch);

    tableOf(f.dock)->setCurrentCell(-1, -1);
    f.dock.on_toolButtonToSearch_clicked();
    QCOMPARE(searched.count(), 0);
    // Here the order differs from showing in the table: the map is sent first, and only then does
    // the missing row end the call.
    QCOMPARE(f.maps.count(), 1); // applied all the same

    makeCurrent(f.dock, "c1");
    f.dock.on_toolButtonToSearch_clicked();
    QCOMPARE(searched.count(), 1);
    // The formula is passed on as the fourth criterion, as it stands in the value cell, although
    // the map keeps it in a separate field.
    QCOMPARE(searched.at(0).at(0).toStringList(),
             (QStringList{"^K", "^c$", "^name$", "p@ELE>1"}));
    QCOMPARE(searched.at(0).at(1).toBool(), true);
}

QTEST_MAIN(TestTarvoNetObjectCats)
#include "tst_tarvonetobjectcats.moc"
