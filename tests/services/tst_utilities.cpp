/*
 * Checks a set of free helper functions for settings, text cleaning, path prefixes, folder search,
 * window placement, cursors and help pages. Qt Test calls initTestCase() first and then the
 * private slots in declaration order; a slot ending in _data fills a table, and its namesake runs
 * once per row, reading the columns by name with QFETCH. Test slots carry the names of the
 * functions they exercise, so calls need the leading :: to reach the global function instead of
 * the slot. The environment variable and the settings store outlive a single slot, which makes the
 * order matter.
 */
#include "services/utilities.h"

#include "logcapture.h"
#include "services/tarvogeneralprops.h"

#include <QtTest>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// Stands in for the desktop's URL opener and records what it is given. QDesktopServices looks the
// receiver up by slot name, so open() has to stay a slot taking one QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// The blank in this path lets openHelpPage() show that a space survives the conversion to a URL
// and back.
const char *const kHome = "/opt/Tarvo Home";

} // namespace

class tst_utilities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixed before anything asks for the home directory.
        qputenv("TARVOHOME", kHome);
    }

    // First, while the settings store is still empty.
    void useComma()
    {
        // Without an unset key, the next check would test a stored value instead of the default.
        QVERIFY(tarvoGeneralProps::get(QStringLiteral("use comma")).isEmpty());
        QCOMPARE(::useComma(), false);
        // Near misses of "1": " 1" shows that the value is not trimmed, "on" and "true" that it is
        // not parsed as a boolean.
        const QStringList values = {QStringLiteral("0"), QStringLiteral("on"), QStringLiteral("true"),
                                    QStringLiteral(" 1"), QStringLiteral("")};
        for (const QString &v : values) {
            tarvoGeneralProps::set(QStringLiteral("use comma"), v);
            QVERIFY2(!::useComma(), qPrintable(v));
        }
        // The loop left an empty value under the lower-case key, so the true result depends on
        // this write with different capitals. The setting stays on for the slots that follow.
        tarvoGeneralProps::set(QStringLiteral("Use Comma"), QStringLiteral("1"));
        QCOMPARE(::useComma(), true);
    }

    void cleanCsvField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("spaces only") << "   " << "";
        // The same character is both first and last here, so it may be removed only once.
        QTest::newRow("single double quote") << "\"" << "";
        QTest::newRow("two double quotes") << "\"\"" << "";
        QTest::newRow("trimmed and quoted") << "\t \"abc\" \r\n" << "abc";
        QTest::newRow("double then single quote") << "\"abc'" << "abc";
        // Trimming comes before the quotes are removed and is not repeated: the outer blanks go,
        // then the quotes, and " a b " keeps its own blanks.
        QTest::newRow("inner spaces stay") << "  \" a b \"  " << " a b ";
        QTest::newRow("only one quote removed per side") << "''x''" << "'x'";
        QTest::newRow("leading quote only") << "'abc" << "abc";
        QTest::newRow("trailing quote only") << "abc\"" << "abc";
        QTest::newRow("inner quotes stay") << "a\"b'c" << "a\"b'c";
        QTest::newRow("unicode white space") << QStringLiteral("\u00a0x\u2003") << "x";
    }

    void cleanCsvField()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        ::cleanCsvField(field);
        // The function edits its argument in place, so the fetched variable itself holds the
        // result.
        QCOMPARE(field, expected);
    }

    void replaceInParentheses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("from");
        QTest::addColumn<QChar>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between calls stays") << "f(a,b),g(c)" << QChar(',') << QChar('=') << "f(a=b),g(c)";
        // The first closing parenthesis ends the replacing, however many were opened: the commas
        // after "a" and "b" change, the one before "d" does not.
        QTest::newRow("no nesting count")
            << "f(a,(b,c),d)" << QChar(',') << QChar('=') << "f(a=(b=c),d)";
        QTest::newRow("equals to comma") << "x=1;(p=2)" << QChar('=') << QChar(',') << "x=1;(p,2)";
        QTest::newRow("no parentheses") << "a,b,c" << QChar(',') << QChar('=') << "a,b,c";
        // A missing closing parenthesis lets the replacing run to the end of the text.
        QTest::newRow("unclosed") << "(a,b" << QChar(',') << QChar('=') << "(a=b";
        QTest::newRow("close before open") << ")a,b(" << QChar(',') << QChar('=') << ")a,b(";
        QTest::newRow("parentheses never change") << "((,))" << QChar('(') << QChar('[') << "((,))";
        QTest::newRow("empty") << "" << QChar(',') << QChar('=') << "";
    }

    void replaceInParentheses()
    {
        QFETCH(QString, text);
        QFETCH(QChar, from);
        QFETCH(QChar, to);
        QFETCH(QString, expected);
        const QString original = text;
        QString copy = text; // shares data with text until it changes
        ::replaceInParentheses(copy, from, to);
        QCOMPARE(copy, expected);
        QCOMPARE(text, original);
    }

    void isInvalidName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("all allowed kinds") << "a|b_c-1+2" << false;
        QTest::newRow("operators") << "X*y^z/w" << false;
        QTest::newRow("with a space") << "a|b_c-1 +2" << true;
        QTest::newRow("with a dot") << "a|b_c-1.2" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("umlaut") << QStringLiteral("K\u00e4se") << true;
        // The Kelvin sign and the long s below fold to "k" and "s" under Unicode case rules, so a
        // case-insensitive match on a-z could let them through.
        QTest::newRow("Kelvin sign") << QStringLiteral("\u212Aelvin") << true;
        QTest::newRow("long s") << QStringLiteral("\u017Fx") << true;
        // In many regular expressions "$" also matches just before a final line break; the name
        // has to be matched to its very end.
        QTest::newRow("trailing line break") << "abc\n" << true;
        QTest::newRow("leading digit zero") << "0abc" << false;
    }

    void isInvalidName()
    {
        QFETCH(QString, name);
        QFETCH(bool, invalid);
        QCOMPARE(::isInvalidName(name), invalid);
    }

    void subnetPathPrefixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("three parts") << "a|b|c" << QStringList{"a", "a|b"};
        QTest::newRow("two parts") << "ab|cd" << QStringList{"ab"};
        QTest::newRow("one part") << "abc" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // An empty first part voids the whole result, even though a later bar follows.
        QTest::newRow("leading bar") << "|a|b" << QStringList{};
        QTest::newRow("trailing bar") << "a|" << QStringList{};
        QTest::newRow("trailing bar after parts") << "a|b|" << QStringList{"a"};
        // Prefixes are cut from the raw text before each bar: the bars at positions 1 and 2 give
        // "a" and "a|".
        QTest::newRow("empty part stays") << "a||b" << QStringList{"a", "a|"};
    }

    void subnetPathPrefixes()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, prefixes);
        QCOMPARE(::subnetPathPrefixes(path), prefixes);
    }

    void splitPathPrefixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("three parts") << "a|b|c" << QStringList{"a", "a|b"};
        // Unlike subnetPathPrefixes(), empty parts are dropped before joining: a, b and c remain,
        // giving "a" and "a|b". The full path is not listed as its own prefix.
        QTest::newRow("empty parts dropped") << "|a||b|c|" << QStringList{"a", "a|b"};
        QTest::newRow("two parts") << "a|b" << QStringList{"a"};
        QTest::newRow("single part") << "abc" << QStringList{};
        QTest::newRow("single part with bars") << "||abc|" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("four parts") << "w|x|y|z" << QStringList{"w", "w|x", "w|x|y"};
    }

    void splitPathPrefixes()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, prefixes);
        QCOMPARE(::splitPathPrefixes(path), prefixes);
    }

    void findSubassembliesDir()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString root = tmp.path();
        QVERIFY(QDir().mkpath(root + "/net_subassemblies"));
        QVERIFY(QDir().mkpath(root + "/a/net_subassemblies"));
        QVERIFY(QDir().mkpath(root + "/a/b/c/d"));
        QVERIFY(QDir().mkpath(root + "/x/y/z/w"));
        const QString nearer = QDir::cleanPath(root + "/a/net_subassemblies");

        {
            // The nearer folder wins over a higher one; asking again logs nothing.
            LogCapture info;
            QCOMPARE(::findSubassembliesDir(root + "/a/b/c"), nearer);
            QCOMPARE(::findSubassembliesDir(root + "/a/b/c"), nearer);
            QCOMPARE(::findSubassembliesDir(root + "/a/b/c/"), nearer);
            // Three calls, one of them with a trailing slash, leave a single message.
            QCOMPARE(info.texts(QtInfoMsg),
                     QStringList{QStringLiteral("net_subassemblies found, using \"%1\"").arg(nearer)});
        }
        // Three levels up at most.
        QCOMPARE(::findSubassembliesDir(root + "/a/b/c/d"), nearer);
        {
            LogCapture warn;
            const QString far = root + "/x/y/z/w";
            // Three levels above w is x, one short of the root that holds a match, so the start
            // folder itself comes back with a warning.
            QCOMPARE(::findSubassembliesDir(far), far);
            QCOMPARE(warn.texts(QtWarningMsg), QStringList{QStringLiteral("Could not find net_subassemblies folder!")});
        }
        // A new question after another one is answered afresh.
        QCOMPARE(::findSubassembliesDir(root + "/a/b/c"), nearer);
    }

    void cascadeWindow()
    {
        const QPoint offset(32, 32);
        {
            // The only window of its kind, at the origin.
            QWidget lonely;
            lonely.setWindowTitle(QStringLiteral("Lonely window"));
            lonely.move(0, 0);
            ::cascadeWindow(&lonely, false, offset);
            // With no other window to step away from, false leaves the position alone; true below
            // shifts the window from where it stands.
            QCOMPARE(lonely.pos(), QPoint(0, 0));
            ::cascadeWindow(&lonely, true, offset);
            QCOMPARE(lonely.pos(), offset);
        }
        {
            // Kinds are told apart by title, with case counting. The two windows that don't match
            // lie farther out than the others, so counting either by mistake would change the
            // result.
            QWidget first, farthest, otherKind, otherCase, fresh;
            first.setWindowTitle(QStringLiteral("Char 1"));
            first.move(40, 40);
            farthest.setWindowTitle(QStringLiteral("Char 2"));
            farthest.move(150, 20); // 170 beats 80
            otherKind.setWindowTitle(QStringLiteral("Metadata"));
            otherKind.move(600, 600);
            otherCase.setWindowTitle(QStringLiteral("char 3"));
            otherCase.move(500, 500);
            fresh.setWindowTitle(QStringLiteral("Char 4"));
            fresh.move(0, 0);
            LogCapture debug;
            ::cascadeWindow(&fresh, false, offset);
            // The farthest matching window plus the offset: 150 + 32 and 20 + 32.
            QCOMPARE(fresh.pos(), QPoint(182, 52));
            QCOMPARE(debug.texts(QtDebugMsg).size(), 2);
            QVERIFY(debug.texts(QtDebugMsg).at(0).startsWith(QStringLiteral("moving from")));
            QVERIFY(debug.texts(QtDebugMsg).at(1).startsWith(QStringLiteral("to")));
        }
    }

    void waitCursor()
    {
        QVERIFY(!QGuiApplication::overrideCursor());
        {
            // The returned object holds the override until its scope ends, so it must be kept in a
            // named variable; a discarded result would restore the cursor at once.
            const auto outer = ::waitCursor(Qt::BusyCursor);
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
            {
                const auto inner = ::waitCursor(Qt::WaitCursor);
                QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            // Overrides nest: leaving the inner scope brings back the outer shape, not the default
            // cursor.
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void openHelpPage()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        ::openHelpPage(QStringLiteral("tab_cat_search.html"), QStringLiteral("sec-2"));
        ::openHelpPage(QStringLiteral("tab_cat_search.html"), QString());
        // Unregistered before the checks, because a failing QCOMPARE returns from the slot and
        // would leave a handler pointing to a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QCOMPARE(catcher.urls.size(), 2);
        const QString page = QString::fromLatin1(kHome) + QStringLiteral("/docs/html/tab_cat_search.html");
        const QUrl withFragment = catcher.urls.at(0);
        QVERIFY(withFragment.isValid());
        QVERIFY(withFragment.isLocalFile());
        QCOMPARE(withFragment.toLocalFile(), page);
        QCOMPARE(withFragment.fragment(), QStringLiteral("sec-2"));
        // toString() shows the blank decoded by default; an encoded form would contain %20.
        QCOMPARE(withFragment.toString(),
                 QStringLiteral("file:///opt/Tarvo Home/docs/html/tab_cat_search.html#sec-2"));
        const QUrl plain = catcher.urls.at(1);
        QCOMPARE(plain.toLocalFile(), page);
        // An empty section must leave out the "#" altogether. Comparing fragment() with an empty
        // string could not tell a bare "#" from none.
        QVERIFY(!plain.hasFragment());
    }
};

// The widget and cursor tests need a running application object, which this macro creates before
// it runs the slots.
QTEST_MAIN(tst_utilities)
#include "tst_utilities.moc"
