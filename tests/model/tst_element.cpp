/*
 * Checks the caseless text maps element and elements, the free functions that search them, the
 * texts of their exceptions, the shared key texts and the lists of key names. Most tests build the
 * maps they need; the last one runs lookups on member fixtures that its _data slot fills first. It
 * compares a per-thread count of heap calls before and after, for which malloc, calloc and realloc
 * are replaced in the whole test program where the platform allows it. Throwing calls and lookups
 * travel through the test tables as stored functions and run only when their row is reached.
 */
#include <QtTest>
#include <QtConcurrent>

#include "model/element.h"
#include "elementfixtures.h"
#include "model/keys.h"
#include "logcapture.h"

#include <cstdlib>
#include <functional>

using Thrower = std::function<void()>;
// Lets a std::function be stored in a test table column. The declaration has to stand outside any
// namespace. Lookup below is the same type under another name, so this one line serves both.
Q_DECLARE_METATYPE(Thrower)
using Lookup = Thrower;

// Heap calls of the current thread are counted by wrapping the C library's
// allocator; Qt's texts and the standard containers all allocate through it.
// Only with the GNU C library and without a sanitizer, which brings its own.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TST_COUNT_HEAP_CALLS 1
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)                          \
    || __has_feature(memory_sanitizer)
#undef TST_COUNT_HEAP_CALLS
#endif
#endif
#endif

#ifdef TST_COUNT_HEAP_CALLS
// These are the entry points of the GNU C library's own allocator. The wrappers must call them,
// since calling malloc from within malloc would recurse without end.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *ptr, size_t size);

namespace {
// One counter per thread, so that allocations of other threads do not disturb a measurement. The
// constant start value needs no code at run time, which matters because malloc is already called
// before main.
thread_local long heapCalls = 0;
} // namespace

// The program's own definition takes the place of the library's. free needs no counterpart,
// because the memory still comes from the library's allocator.
extern "C" void *malloc(size_t size)
{
    ++heapCalls;
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t count, size_t size)
{
    ++heapCalls;
    return __libc_calloc(count, size);
}
// Growing an existing block counts as a heap call too, even when it stays in place.
extern "C" void *realloc(void *ptr, size_t size)
{
    ++heapCalls;
    return __libc_realloc(ptr, size);
}
#endif

namespace {

// Comparison functions promise only the sign of their result, not its size. This maps say -5 and
// -1 both to -1, so that two of them can be compared.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

class tst_element : public QObject
{
    Q_OBJECT
private slots:
    void keyOrderMatchesQt_data();
    void keyOrderMatchesQt();
    void lookupAnyCase_data();
    void lookupAnyCase();
    void absentAndEmpty();
    void getDouble_data();
    void getDouble();
    void firstSpellingKeptAndUniqueInsert();
    void lookupWithStringView();
    void insertWhileWalking();
    void copyIsDeep();
    void exceptionMessages_data();
    void exceptionMessages();
    void elementsLookupsAndInsert();
    void elementsInsertUniqueDuplicate();
    void actValue_data();
    void actValue();
    void activeTypeAndHasAct();
    void propEquals_data();
    void propEquals();
    void elementAtStep();
    void keyConstants();
    void internKeyShares();
    void lookupsDoNotAllocate_data();
    void lookupsDoNotAllocate();

private:
    // Gives const access, so that lookups through it pick the const overloads although the fixture
    // itself can be changed.
    const element &props() const { return m_props; }

    // Fixture of lookupsDoNotAllocate, alive while its rows run.
    element m_props;
    // Holds a copy of m_props under "N1"; m_steps in turn holds a copy of these nodes under step
    // 1.
    elements m_nodes{QStringLiteral("nodes")};
    std::map<qint32, elements> m_steps;
    // Kept as a member because a lookup takes a view into it, and a view does not keep its text
    // alive.
    QString m_line;
};

// ---------------------------------------------------------------------------

void tst_element::keyOrderMatchesQt_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("equal other case") << "Node1" << "nODE1";
    QTest::addRow("prefix") << "node" << "NODE1";
    // The underscore lies between the capital and the small letters. Folding to small letters puts
    // it before "a"; folding to capitals would put it after "A" and reverse the order.
    QTest::addRow("underscore before letters") << "_x" << "Ax";
    // The same trap: "[" comes after "A" but before "a".
    QTest::addRow("bracket vs letter") << "[" << "a";
    // Digits compare as characters, not as numbers: "2" is greater than "1", so "P2" comes after
    // "p10".
    QTest::addRow("digits") << "P2" << "p10";
    QTest::addRow("empty vs text") << "" << "a";
    QTest::addRow("both empty") << "" << "";
    QTest::addRow("umlaut cases") << QString::fromUtf8("x_Ä") << QString::fromUtf8("X_ä");
    QTest::addRow("umlaut vs ascii") << QString::fromUtf8("ä") << "z";
    // The Kelvin sign U+212A folds to a plain k, so both texts are equal. An escape takes exactly
    // four hex digits, so the 1 after it is a character of its own.
    QTest::addRow("kelvin sign vs k") << QString::fromUtf8("\u212A1") << "k1";
    // The long s U+017F folds to s, so an ASCII text can equal one that is not ASCII.
    QTest::addRow("long s vs S") << QString::fromUtf8("a\u017F") << "AS";
    // The character beyond U+FFFF takes two UTF-16 units, which must be compared as one.
    QTest::addRow("surrogate pair") << QString::fromUtf8("x\U0001D400") << "x";
}

void tst_element::keyOrderMatchesQt()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(sign(compareKeys(a, b)), sign(QString::compare(a, b, Qt::CaseInsensitive)));
    // Swapping the sides must reverse the sign. A map relies on this to keep its order consistent.
    QCOMPARE(sign(compareKeys(b, a)), sign(QString::compare(b, a, Qt::CaseInsensitive)));
    CaseInsensitiveLess less;
    QCOMPARE(less(a, b), QString::compare(a, b, Qt::CaseInsensitive) < 0);
    // a null-terminated UTF-8 text (literal) on either side orders the same
    const QByteArray bUtf8 = b.toUtf8();
    // The bytes are kept in named variables because constData points into them. Taken from a
    // temporary, the pointer would be invalid in the next statement.
    const QByteArray aUtf8 = a.toUtf8();
    QCOMPARE(sign(compareKeys(a, bUtf8.constData())), sign(QString::compare(a, b, Qt::CaseInsensitive)));
    QCOMPARE(less(aUtf8.constData(), b), QString::compare(a, b, Qt::CaseInsensitive) < 0);
    QCOMPARE(less(a, bUtf8.constData()), QString::compare(a, b, Qt::CaseInsensitive) < 0);
}

// ---------------------------------------------------------------------------

void tst_element::lookupAnyCase_data()
{
    QTest::addColumn<QString>("key");
    QTest::addRow("lower") << "node1";
    QTest::addRow("upper") << "NODE1";
    QTest::addRow("mixed") << "nOdE1";
    QTest::addRow("as stored") << "Node1";
}

void tst_element::lookupAnyCase()
{
    QFETCH(QString, key);
    element e = makeElement({{"Node1", "N7"}, {"type", "p"}});
    // The const reference makes the calls below use the const overloads, while e itself uses the
    // others.
    const element &ce = e;
    QCOMPARE(e.at(key), QString("N7"));
    QCOMPARE(ce.at(key), QString("N7"));
    QVERIFY(findPtr(e, key));
    QCOMPARE(*findPtr(ce, key), QString("N7"));
    QCOMPARE(ce.value(key, "dflt"), QString("N7"));
    QCOMPARE(ce.size(), size_t(2));
    // findPtr hands out the stored text itself
    *findPtr(e, key) = "N8";
    QCOMPARE(ce.at("node1"), QString("N8"));
}

void tst_element::absentAndEmpty()
{
    const element e = makeElement({{"name", "N1"}, {"empty", ""}});
    QVERIFY(!findPtr(e, "x"));
    QCOMPARE(e.value("x", "dflt"), QString("dflt"));
    // Without a given default an absent key yields a null text, which a caller can tell from a
    // stored empty one.
    QVERIFY(e.value("x").isNull());
    // A stored empty text is a hit: the default is for absent keys only.
    QCOMPARE(e.value("EMPTY", "dflt"), QString(""));
    QVERIFY(findPtr(e, "Empty"));
    QVERIFY_EXCEPTION_THROWN(e.at("x"), element_out_of_range);
    // read paths never insert
    QCOMPARE(e.size(), size_t(2));
}

void tst_element::getDouble_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("expected");
    // The key exists, so a value that cannot be converted gives 0 and not the default of -7. The
    // same holds for the empty value below; only the absent key gives -7.
    QTest::addRow("not a number") << "text" << 0.0;
    QTest::addRow("number") << "num" << 2.5;
    QTest::addRow("number other case") << "NUM" << 2.5;
    QTest::addRow("exponent") << "exp" << -1e-4;
    QTest::addRow("empty value") << "empty" << 0.0;
    QTest::addRow("absent") << "missing" << -7.0;
}

void tst_element::getDouble()
{
    QFETCH(QString, key);
    QFETCH(double, expected);
    const element e =
        makeElement({{"text", "abc"}, {"num", "2.5"}, {"exp", "-1e-4"}, {"empty", ""}});
    QCOMPARE(e.getDouble(key, -7.0), expected);
}

void tst_element::firstSpellingKeptAndUniqueInsert()
{
    element e;
    e["Node1"] = "a";
    // Writing through another spelling finds the existing entry: the value changes, the key stays
    // "Node1".
    e["NODE1"] = "b";
    QCOMPARE(e.size(), size_t(1));
    QCOMPARE(e.begin()->first, QString("Node1"));
    QCOMPARE(e.begin()->second, QString("b"));

    QVERIFY_EXCEPTION_THROWN(e.insertUnique("NODE1", "c"), element_insert_exception);
    QVERIFY_EXCEPTION_THROWN(e.insertUnique(std::make_pair(QString("node1"), QString("c"))),
                             element_insert_exception);
    QCOMPARE(e.size(), size_t(1));
    // Both refused inserts left the old value "b" untouched.
    QCOMPARE(e.at("node1"), QString("b"));

    // The result is read like that of a standard map's insert: an iterator to the entry, and
    // whether it was added.
    auto res = e.insertUnique("Node2", "d");
    QVERIFY(res.second);
    QCOMPARE(res.first->first, QString("Node2"));
    QCOMPARE(res.first->second, QString("d"));
    res = e.insertUnique(std::make_pair(QString("a"), QString("first")));
    QVERIFY(res.second);
    QCOMPARE(e.begin()->first, QString("a"));
    QCOMPARE(e.size(), size_t(3));

    e.erase(QString("NODE2"));
    QVERIFY(!findPtr(e, "node2"));
}

void tst_element::lookupWithStringView()
{
    const element e = makeElement({{"pset", "51"}, {"x", "1"}});
    const QString line = QStringLiteral("N1;PSET;51");
    // Four characters from position 3 of "N1;PSET;51" are "PSET". The view copies nothing, so line
    // has to outlive it.
    const QStringView key = QStringView(line).mid(3, 4);
    QVERIFY(findPtr(e, key));
    QCOMPARE(*findPtr(e, key), QString("51"));
    QCOMPARE(e.value(key), QString("51"));
    QVERIFY(!findPtr(e, QStringView(line).mid(0, 2)));
    // literals find without a QString
    QCOMPARE(e.count("PSET"), size_t(1));
    QVERIFY(e.find("X") != e.end());
    QVERIFY(e.find("y") == e.end());
    QCOMPARE(e.count(QLatin1String("Pset")), size_t(1));
}

void tst_element::insertWhileWalking()
{
    element e = makeElement({{"b", "1"}, {"d", "2"}, {"f", "3"}});
    QStringList visited;
    // The walk goes on while entries are added, so inserting must leave the iterator valid. A
    // container that moves its entries on insert would break this loop.
    for (auto it = e.begin(); it != e.end(); ++it) {
        visited << it->first;
        // Only keys of one letter add entries, and the added ones have two. Without this condition
        // the walk would keep producing keys ahead of itself.
        if (it->first.size() == 1) {
            e[it->first + "_"] = it->second;
            e[it->first.toUpper() + "A"]; // sorts before the next key
        }
    }
    // Each of the three start keys adds two more: "b" brings "b_" and "BA". Both sort before "d",
    // so the walk still meets them.
    QCOMPARE(e.size(), size_t(9));
    QCOMPARE(visited, QStringList({"b", "b_", "BA", "d", "d_", "DA", "f", "f_", "FA"}));
}

void tst_element::copyIsDeep()
{
    element a = makeElement({{"name", "N1"}});
    element b = a;
    // Changing the copy must not reach the original, neither for an existing key nor for a new
    // one.
    b["name"] = "N2";
    b["x"] = "1";
    QCOMPARE(a.at("name"), QString("N1"));
    QCOMPARE(a.size(), size_t(1));
    a = b;
    QCOMPARE(a.at("x"), QString("1"));
}

// ---------------------------------------------------------------------------

void tst_element::exceptionMessages_data()
{
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("message");
    // The debug messages expected while the exception is built; an empty list means that it logs
    // nothing.
    QTest::addColumn<QStringList>("debugLines");

    // The stored functions capture these elements by value, because they run after this function
    // has returned and its variables are gone.
    const element ele = makeElement({{"type", "n"}, {"name", "N1"}});
    const element other = makeElement({{"x", "1"}});

    // The entries are listed in key order, so "name" comes before "type" although it was given
    // second.
    QString m = "element has no key \"x\". Contents are:\n    e[name] = N1\n    e[type] = n\n";
    QTest::addRow("element_out_of_range")
        << Thrower([ele] { throw element_out_of_range(ele, "x"); }) << m
        << QStringList({"Constructed an element_out_of_range exception with the following message:",
                        m});
    m = "element has no key \"x\". Contents are:\n";
    QTest::addRow("element_out_of_range empty element")
        << Thrower([] { throw element_out_of_range(element(), "x"); }) << m
        << QStringList({"Constructed an element_out_of_range exception with the following message:",
                        m});
    // A key outside ASCII must come back intact from what(), whose bytes are read as UTF-8.
    m = QString::fromUtf8("element has no key \"Ä\". Contents are:\n    e[name] = N1\n    e[type] = n\n");
    QTest::addRow("element::at utf8")
        << Thrower([ele] { ele.at(QString::fromUtf8("Ä")); }) << m
        << QStringList({"Constructed an element_out_of_range exception with the following message:",
                        m});
    // The first line shows the refused pair in its own spelling. The lines below show what the
    // element already held.
    m = "tried to insert pair (NAME, N2) with already existing key:\n    e[name] = N1\n    e[type] = n\n";
    QTest::addRow("element_insert_exception via insertUnique")
        << Thrower([ele] {
               // A lambda's captured copy is const by default, so a copy that can be changed is
               // needed for the insert.
               element e = ele;
               e.insertUnique("NAME", "N2");
           })
        << m
        << QStringList({"Constructed an element_insert_exception with the following message:", m});
    // A large element: the first entries, then one line for the rest.
    element wide;
    QString wideLines;
    // Goes five entries past the limit, so the message must end with a line for just those five.
    for (size_t i = 0; i < exceptionMessageEntries + 5; ++i) {
        // Padding to four digits makes key order equal number order: "k0002" comes before "k0010",
        // whereas "k10" would sort before "k2". The expected lines can thus be built in the loop.
        const QString key = QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
        wide.insertUnique(key, QString::number(i));
        if (i < exceptionMessageEntries)
            wideLines += QStringLiteral("    e[%1] = %2\n").arg(key).arg(i);
    }
    wideLines += "    ... and 5 more entries\n";
    m = "element has no key \"x\". Contents are:\n" + wideLines;
    QTest::addRow("element_out_of_range large element")
        << Thrower([wide] { wide.at("x"); }) << m
        << QStringList({"Constructed an element_out_of_range exception with the following message:",
                        m});
    // Each of the two elements is shortened on its own, so the line for the rest appears twice.
    m = "tried to insert already existing element n1 into nodes:\n" + wideLines + "Existing element contents:\n"
        + wideLines;
    QTest::addRow("elements_insert_exception, both elements large")
        << Thrower([wide] {
               elements c("nodes");
               c.insertUnique("N1", wide);
               c.insertUnique("n1", wide);
           })
        << m << QStringList({m});
    // A missing name in elements lists no contents and logs nothing, unlike a missing key in
    // element.
    m = "map edges has no key \"N9\".\n";
    QTest::addRow("elements_out_of_range")
        << Thrower([] { elements("edges").at("N9"); }) << m << QStringList();
    // A null map name adds nothing to the message, which leaves two blanks in a row.
    m = "map  has no key \"N9\".\n";
    QTest::addRow("elements_out_of_range unnamed")
        << Thrower([] { throw elements_out_of_range(QString(), "N9"); }) << m
        << QStringList();
    // The refused element is printed first and the stored one after it. With two different
    // elements a mix-up of the two would show.
    m = "tried to insert already existing element n1 into nodes:\n    e[x] = 1\n"
        "Existing element contents:\n    e[name] = N1\n    e[type] = n\n";
    QTest::addRow("elements_insert_exception")
        << Thrower([ele, other] {
               elements c("nodes");
               c.insertUnique("N1", ele);
               c.insertUnique("n1", other);
           })
        << m << QStringList({m});
}

void tst_element::exceptionMessages()
{
    QFETCH(Thrower, thrower);
    QFETCH(QString, message);
    QFETCH(QStringList, debugLines);

    // The capture has to start before the call, because the messages are logged while the
    // exception is constructed.
    LogCapture log;
    // Stays empty when nothing is thrown, so the comparison with the message below then fails.
    QString caught;
    try {
        thrower();
    } catch (const std::exception &ex) {
        caught = QString::fromUtf8(ex.what());
    }
    QCOMPARE(caught, message);
    QCOMPARE(log.texts(QtDebugMsg), debugLines);
    // The total is compared as well, so a message of any other level fails the test.
    QCOMPARE(log.count(), debugLines.size());
}

// ---------------------------------------------------------------------------

void tst_element::elementsLookupsAndInsert()
{
    elements c("nodes");
    QCOMPARE(c.name(), QString("nodes"));
    const auto res = c.insertUnique(std::make_pair(QString("Sup1"), makeElement({{"name", "Sup1"}})));
    QVERIFY(res.second);
    QCOMPARE(res.first->first, QString("Sup1"));
    c.insertUnique("n2", makeElement({{"name", "n2"}}));

    const elements &cc = c;
    QCOMPARE(cc.at("SUP1").at("name"), QString("Sup1"));
    QCOMPARE(c.at("sup1").size(), size_t(1));
    QVERIFY(findPtr(cc, "N2"));
    QCOMPARE(findPtr(c, "N2")->at("name"), QString("n2"));
    QVERIFY(!findPtr(cc, "n3"));
    QVERIFY_EXCEPTION_THROWN(cc.at("n3"), elements_out_of_range);
    QCOMPARE(cc.size(), size_t(2));

    // walking visits names in case-insensitive order
    c["a0"];
    c["B1"];
    QStringList names;
    for (const auto &entry : cc)
        names << entry.first;
    // By character code "B1" would stand before "a0"; without regard to case it comes second.
    QCOMPARE(names, QStringList({"a0", "B1", "n2", "Sup1"}));

    elements other("edges");
    other["p1"];
    // Only the entries change places, and each map keeps its name. Afterwards c holds "p1", and
    // other holds the four entries a0, B1, n2 and Sup1.
    c.swapContents(other);
    QCOMPARE(c.name(), QString("nodes"));
    QCOMPARE(other.name(), QString("edges"));
    QVERIFY(findPtr(c, "p1"));
    QCOMPARE(other.size(), size_t(4));
}

void tst_element::elementsInsertUniqueDuplicate()
{
    elements c("nodes");
    c.insertUnique("N1", makeElement({{"name", "N1"}, {"x", "1"}}));
    const element newer = makeElement({{"name", "n1"}, {"x", "2"}});
    QVERIFY_EXCEPTION_THROWN(c.insertUnique("n1", newer), elements_insert_exception);
    QVERIFY_EXCEPTION_THROWN(c.insertUnique(std::make_pair(QString("N1"), newer)),
                             elements_insert_exception);
    QCOMPARE(c.size(), size_t(1));
    QCOMPARE(c.begin()->first, QString("N1"));
    // The refused element must not overwrite the stored one, so x is still 1 and not 2.
    QCOMPARE(c.at("N1").at("x"), QString("1"));
}

// ---------------------------------------------------------------------------

void tst_element::actValue_data()
{
    QTest::addColumn<QStringList>("entries"); // key, value, key, value ...
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The act. entry counts as soon as it exists, even when empty, so the plain value 50 is not
    // used as a fallback.
    QTest::addRow("act empty wins") << QStringList({"act.pset", "", "pset", "50"}) << "pset" << "";
    // Prefix and name are both found in any case: "ACT.pset" answers for "PSET".
    QTest::addRow("act value wins") << QStringList({"ACT.pset", "60", "pset", "50"}) << "PSET"
                                    << "60";
    QTest::addRow("plain value") << QStringList({"pset", "50"}) << "pset" << "50";
    QTest::addRow("none") << QStringList({"qset", "50"}) << "pset" << "";
    // A name of 66 characters must resolve just like a short one, still without regard to case.
    QTest::addRow("long key")
        << QStringList({"act.a_very_long_property_key_that_does_not_fit_in_the_stack_buffer_xyz", "1"})
        << "A_VERY_LONG_PROPERTY_KEY_THAT_DOES_NOT_FIT_IN_THE_STACK_BUFFER_XYZ" << "1";
}

void tst_element::actValue()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    element e;
    // The flat list is read in pairs. The check on i + 1 keeps a last key without a value from
    // reading past the end.
    for (int i = 0; i + 1 < entries.size(); i += 2)
        e[entries[i]] = entries[i + 1];
    // The leading :: is needed because the test slot of the same name hides the free function
    // here.
    const QString result = ::actValue(e, key);
    QCOMPARE(result, expected);
}

void tst_element::activeTypeAndHasAct()
{
    QCOMPARE(activeType(makeElement({{"type", "c"}, {"act", "s"}})), QString("s"));
    // An empty act is passed over in favour of type. This differs from actValue, where an empty
    // act. entry wins.
    QCOMPARE(activeType(makeElement({{"type", "c"}, {"ACT", ""}})), QString("c"));
    QCOMPARE(activeType(makeElement({{"TYPE", "c"}})), QString("c"));
    QVERIFY_EXCEPTION_THROWN(activeType(makeElement({{"name", "x"}})), element_out_of_range);
    // With an empty act and no type there is nothing to fall back on, so the lookup of type
    // throws.
    QVERIFY_EXCEPTION_THROWN(activeType(makeElement({{"act", ""}})), element_out_of_range);

    QVERIFY(hasAct(makeElement({{"Act", "s"}})));
    QVERIFY(!hasAct(makeElement({{"act", ""}})));
    QVERIFY(!hasAct(makeElement({{"type", "c"}})));
    // "act.pset" overrides a single property and does not count as the act key itself.
    QVERIFY(!hasAct(makeElement({{"act.pset", "1"}})));
}

void tst_element::propEquals_data()
{
    QTest::addColumn<QStringList>("entries"); // key, value, key, value ...
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::addRow("same text") << QStringList({"vis", "on"}) << "vis" << "on" << true;
    QTest::addRow("value in capitals") << QStringList({"vis", "ON"}) << "vis" << "on" << true;
    QTest::addRow("key in capitals") << QStringList({"vis", "On"}) << "VIS" << "oN" << true;
    QTest::addRow("stored key in capitals") << QStringList({"Vis", "off"}) << "vis" << "OFF" << true;
    QTest::addRow("other value") << QStringList({"vis", "on"}) << "vis" << "off" << false;
    QTest::addRow("value is a prefix") << QStringList({"vis", "on"}) << "vis" << "o" << false;
    QTest::addRow("key absent") << QStringList({"vis.ele", "on"}) << "vis" << "on" << false;
    // An absent key is not the same as an empty value: this row is false, while the next, with the
    // empty text stored, is true.
    QTest::addRow("key absent, empty value") << QStringList({"type", "p"}) << "vis" << "" << false;
    QTest::addRow("empty value stored") << QStringList({"vis", ""}) << "vis" << "" << true;
    QTest::addRow("non-ASCII letters") << QStringList({"state", "\u00c4ndern"}) << "STATE"
                                       << "\u00e4NDERN" << true;
}

void tst_element::propEquals()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    element e;
    for (int i = 0; i + 1 < entries.size(); i += 2)
        e[entries[i]] = entries[i + 1];
    // The copy taken before the call shows whether the comparison added an entry, as operator[]
    // would.
    const element before = e;
    QCOMPARE(elementPropEquals(e, key, value), expected);
    QCOMPARE(e, before); // adds nothing
}

void tst_element::elementAtStep()
{
    std::map<qint32, elements> steps;
    // operator[] creates the step, the map and the element on the way, so one line sets up all
    // three levels.
    steps[-3]["C1"]["HAD"] = "12";
    steps[5]["C1"]["HAD"] = "13";
    const auto &csteps = steps;
    QVERIFY(::elementAtStep(csteps, -3, "c1"));
    QCOMPARE(::elementAtStep(csteps, -3, "c1")->at("had"), QString("12"));
    QCOMPARE(::elementAtStep(steps, 5, "C1")->at("HAD"), QString("13"));
    // Step 4 lies between the stored steps -3 and 5. The search wants the exact step and does not
    // fall back to a neighbour.
    QVERIFY(!::elementAtStep(csteps, 4, "C1"));
    QVERIFY(!::elementAtStep(csteps, 5, "C2"));
    QVERIFY(!::elementAtStep(std::map<qint32, elements>(), 0, "C1"));
    // Step 4 and element "C2" were asked for above but must not have been created by the search.
    QCOMPARE(steps.size(), size_t(2));
    QCOMPARE(steps[5].size(), size_t(1));
}

// ---------------------------------------------------------------------------

void tst_element::keyConstants()
{
    QCOMPARE(netSymbolIconPath.size(), 43);
    QCOMPARE(netSymbolIconPath + "n" + ".svg",
             QString(":/iconsNetSymbols/svg VORN/network_symbols/n.svg"));
    // The lists are compared entry by entry, so a new key or a changed order has to be entered
    // here as well.
    QCOMPARE(reservedKeys,
             QStringList({"name", "type", "node1", "node2", "x", "y", "vis.ele", "pSymbol",
                          "pLabel", "pArrow", "pLine", "isSearchResult", "favorites", "geometry",
                          "scenario", "results", "extra"}));
    QCOMPARE(hiddenProps, QStringList({"type", "vis.ele", "pSymbol", "pLabel", "pArrow", "pLine",
                                       "isSearchResult"}));
    QCOMPARE(internalProps,
             QStringList({"vis.ele", "type", "pSymbol", "pLabel", "pArrow", "pLine", "CONN",
                          "passivityStatus", "res_f", "res_dx", "score", "NLEN", "CMP_NODES",
                          "CMP_EDGES", "CMP_SUBS", "isSearchResult"}));
    QCOMPARE(plotItemKeys, QStringList({"pSymbol", "pLabel", "pArrow", "pLine"}));
    QCOMPARE(derivedResultPrefixes, QStringList({"diff_", "WT_", "Wtrans_"}));
    QCOMPARE(derivedResultSuffixes, QStringList({"_prev", ".fromSolver"}));
    QCOMPARE(reservedKeys.first(), QString("name"));
    QCOMPARE(reservedKeys.last(), QString("extra"));
    QCOMPARE(internalProps.at(6), QString("CONN"));
    // These six keys must stand in all three lists. A key added to one of them only would be
    // treated differently depending on the list consulted.
    for (const QString &k : {QString("vis.ele"), QString("pSymbol"), QString("pLabel"),
                             QString("pArrow"), QString("pLine"), QString("isSearchResult")}) {
        QVERIFY(reservedKeys.contains(k, Qt::CaseInsensitive));
        QVERIFY(hiddenProps.contains(k, Qt::CaseInsensitive));
        QVERIFY(internalProps.contains(k, Qt::CaseInsensitive));
    }
    QVERIFY(reservedKeys.contains("TYPE", Qt::CaseInsensitive));
    QVERIFY(!reservedKeys.contains("x_methane", Qt::CaseInsensitive));
    // Empty parts are kept: two line ends in a row give an empty entry, and so does the one at the
    // end of the text.
    QCOMPARE(QString("a\n\nc\n").split(lineSeparator), QStringList({"a", "", "c", ""}));
    QCOMPARE(keyActPrefix, keyAct + ".");
    QCOMPARE(QStringList({keyName, keyType, keyNode1, keyNode2, keyX, keyY, keyMode, keyState,
                          keyVisSize, keyVisSymbol, keyVisTemplate, keyVisLayerHidden, rolePset,
                          roleNegqset, roleDemand}),
             QStringList({"name", "type", "node1", "node2", "x", "y", "mode", "state", "vis.size",
                          "vis.symbol", "vis.template", "vis.layerhidden", "pset", "negqset",
                          "demand"}));
    // the per-type maps tell type words apart by case
    favoriteProps["n"] = QStringList({"P"});
    favoriteProps["N"] = QStringList({"T"});
    QCOMPARE(favoriteProps.size(), size_t(2));
    // The map is global, so the entries made here have to go again before other tests run.
    favoriteProps.clear();
    QVERIFY(scenarioProps.empty());
}

void tst_element::internKeyShares()
{
    // Joining the text at run time gives it a buffer of its own. Without interning, its address
    // would differ from that of the text in the next line.
    const QString a = internKey(QString("pressure") + "_x");
    const QString b = internKey(QString("pressure_x"));
    QCOMPARE(a, QString("pressure_x"));
    // Compares the addresses and not the characters: both texts have to share one buffer.
    QCOMPARE(a.constData(), b.constData());
    QVERIFY(internKey("Pressure_x").constData() != a.constData()); // spelling kept apart

    // a key taken from a larger text does not keep that text
    const QString line = QStringLiteral("N1;someKey;1");
    // Seven characters from position 3 of "N1;someKey;1" are "someKey".
    const QString k = internKey(line.mid(3, 7));
    QCOMPARE(k, QString("someKey"));
    // The line has 12 characters. A smaller capacity shows that the key has a buffer of its own
    // size and does not hold on to the line's.
    QCOMPARE(k.capacity() < line.size(), true);

    // concurrent interning gives one shared text per spelling
    QVector<QPair<int, QString>> keys(2000);
    // 2000 entries share 50 spellings, so each spelling is asked for 40 times and threads are
    // likely to meet on the same one.
    for (int i = 0; i < keys.size(); ++i)
        keys[i].first = i % 50;
    // The call returns only when all entries are done, so the results can be read below without a
    // lock.
    QtConcurrent::blockingMap(keys, [](QPair<int, QString> &k) {
        k.second = internKey(QString("key%1").arg(k.first));
    });
    // The first 50 entries hold one key of each spelling. Entry 1234, for example, is compared
    // with entry 34, and both must point to the same text.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(keys[i].second.constData(), keys[i % 50].second.constData());

    // elements filled with an interned key hold one text between them
    element e1, e2;
    e1[internKey(QString("pressure") + "_x")] = "1";
    e2[internKey(QString("pressure_") + "x")] = "2";
    QCOMPARE(e1.begin()->first.constData(), e2.begin()->first.constData());
    // The text interned at the start of this test is still the one handed out for this spelling.
    QCOMPARE(e1.begin()->first.constData(), a.constData());
}

// ---------------------------------------------------------------------------

void tst_element::lookupsDoNotAllocate_data()
{
    QTest::addColumn<Lookup>("lookup");
    QTest::addColumn<bool>("allocates");

    // Forty entries make each lookup take several comparisons. "key17", for example, holds "25.5",
    // a text that getDouble can convert.
    for (int i = 0; i < 40; ++i)
        m_props[internKey(QString("key%1").arg(i))] = QString::number(i * 1.5);
    m_props["act.key3"] = "9";
    m_props["act"] = "s";
    m_props["type"] = "n";
    // The fixture is copied here, so m_props has to be complete before this line; the same goes
    // for m_nodes and the next one.
    m_nodes["N1"] = m_props;
    m_steps[1] = m_nodes;
    m_line = "a;KEY5;b";

    // Writing each result to a volatile variable keeps the compiler from dropping the lookups.
    // Being static, it can be used in the lambdas without a capture.
    static volatile quintptr sink = 0;
    // The search texts are built here and captured as copies, since building them inside a lambda
    // would add heap calls of its own to the count.
    const QString hit = "KEY17", miss = "nokey", plain = "key3", name = "n1";
    // The label goes in as an argument and not as the format, so a percent sign in it would do no
    // harm.
    auto row = [](const char *label, const Lookup &lookup, bool allocates = false) {
        QTest::addRow("%s", label) << lookup << allocates;
    };
    row("element::at", [this, hit] { sink = sink + quintptr(&m_props.at(hit)); });
    row("element::at const", [this, hit] { sink = sink + quintptr(&props().at(hit)); });
    row("findPtr hit", [this, hit] { sink = sink + quintptr(findPtr(props(), hit)); });
    row("findPtr miss", [this, miss] { sink = sink + quintptr(findPtr(props(), miss)); });
    row("findPtr part of a line", [this] {
        sink = sink + quintptr(findPtr(props(), QStringView(m_line).mid(2, 4)));
    });
    row("find literal", [this] {
        sink = sink + quintptr(props().count("KEY3") + props().count(QLatin1String("x")));
    });
    // The text comes back by value, but a QString copy shares its buffer, so no heap call is
    // expected.
    row("value hit", [this, hit, miss] { sink = sink + quintptr(props().value(hit, miss).size()); });
    row("value miss", [this, hit, miss] { sink = sink + quintptr(props().value(miss, hit).size()); });
    row("getDouble hit", [this, hit] { sink = sink + quintptr(props().getDouble(hit, 1.0)); });
    row("getDouble miss", [this, miss] { sink = sink + quintptr(props().getDouble(miss, 1.0)); });
    // "act.key3" exists, so the search goes through the prefixed name. Joining prefix and key must
    // not touch the heap either.
    row("actValue with act. key",
        [this, plain] { sink = sink + quintptr(::actValue(props(), plain).size()); });
    row("actValue without act. key",
        [this, hit] { sink = sink + quintptr(::actValue(props(), hit).size()); });
    row("activeType and hasAct",
        [this] { sink = sink + quintptr(activeType(props()).size() + hasAct(props())); });
    row("elementPropEquals hit, other value and miss", [this, hit, miss] {
        // Three cases in one row: the key is there with another value, the key matches with "n"
        // against "N", and the key is absent. The literals are laid out while compiling and need
        // no heap.
        sink = sink + quintptr(elementPropEquals(props(), hit, miss))
               + quintptr(elementPropEquals(props(), QStringLiteral("type"), QStringLiteral("N")))
               + quintptr(elementPropEquals(props(), miss, hit));
    });
    row("elements::at", [this, name] { sink = sink + quintptr(&m_nodes.at(name)); });
    row("findPtr elements hit and miss", [this, name, miss] {
        sink = sink + quintptr(findPtr(m_nodes, name)) + quintptr(findPtr(m_nodes, miss));
    });
    row("elementAtStep hit and misses", [this, name, miss] {
        // One hit, then a step that does not exist, then a name that does not exist in a step that
        // does.
        sink = sink + quintptr(::elementAtStep(m_steps, 1, name))
               + quintptr(::elementAtStep(m_steps, 2, name))
               + quintptr(::elementAtStep(m_steps, 1, miss));
    });
    // shows that the counter sees Qt's texts
    row("control: building a text",
        [] { sink = sink + quintptr(QString::number(sink + 12345).size()); }, true);
}

void tst_element::lookupsDoNotAllocate()
{
#ifndef TST_COUNT_HEAP_CALLS
    QSKIP("heap calls are counted with the GNU C library and without sanitizers only");
#else
    // Both values are fetched before the count is read, so that fetching cannot add to it.
    QFETCH(Lookup, lookup);
    QFETCH(bool, allocates);
    const long before = heapCalls;
    // Ten calls in a row, so that a heap call made only now and then has more chances to show.
    for (int i = 0; i < 10; ++i)
        lookup();
    // The difference is taken before the checks below, which may allocate themselves.
    const long calls = heapCalls - before;
    // The control row has to show at least one call. Without it, a counter that sees nothing would
    // let the other rows pass.
    if (allocates)
        QVERIFY(calls > 0);
    else
        QCOMPARE(calls, 0L);
#endif
}

// The moc file has to be included below, because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_element)
#include "tst_element.moc"
