/*
 * Tests the functions that sort property keys into scenario, geometry, result, hidden, meta,
 * favorite and read-only ones, and the readers that fill the two lists behind them. The lists live
 * in the global maps favoriteProps and scenarioProps, which the whole process shares, so a test
 * that loads its own files changes the answers until cleanup() reloads the defaults.
 * initTestCase() has to redirect the home folder before it builds the catalogue. The tests are
 * mostly tables of rows, while twoThreads() compares the answers of two racing threads with those
 * of a single one.
 */
#include <QtTest>

#include "model/keys.h"
#include "logcapture.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "testfiles.h"

#include <atomic>
#include <thread>
#include <vector>

// Property classification with the embedded default "favorites.txt" and
// "scenprops.txt"; the reader tests put their files into the user folder of
// a private home and restore the defaults afterwards.

namespace {

using PropMap = std::map<QString, QStringList>;

// Flattens a map so that one string comparison covers type words, keys, their order and
// duplicates. std::map sorts the type words by character code, so "ALL" comes before "c"; the keys
// stay in list order. For n with a and A the text is "n=a,A", an empty map gives "", and a type
// whose one key is empty gives "n=".
QString mapText(const PropMap &map)
{
    QStringList parts;
    for (const auto &entry : map)
        parts << entry.first + QLatin1Char('=') + entry.second.join(QLatin1Char(','));
    return parts.join(QLatin1Char(' '));
}

// Everything the scenario readers' workers and the tables ask about a key,
// packed into one number.
quint32 classify(const QString &type, const QString &key)
{
    static const QStringList categories{"hidden", "scenario", "geometry", "results", "extra"};
    // indexOf() gives -1 for a name outside the list, so the added 1 turns an unexpected category
    // into 0 and the five known ones into 1 to 5. These fit in bits 0 to 2, which is why the flags
    // start at bit 3. For example "scenario" has index 1 and is stored as 2.
    quint32 bits = quint32(categories.indexOf(getPropCategory(type, key)) + 1);
    int shift = 3;
    // Each call takes the next free bit, so the order of the calls below fixes the layout: ten
    // flags in bits 3 to 12. Results can be compared only when they come from the same order.
    auto put = [&](bool b) { bits |= quint32(b) << shift++; };
    put(isScenarioProp(type, key));
    // "ALL" is answered through an expression over the keys of all types, not through the list of
    // one type, so it has to be asked separately.
    put(isScenarioProp(QStringLiteral("ALL"), key));
    put(isResultProp(key));
    put(isMetaProp(key));
    put(isInternalProp(key));
    put(isFavoriteProp(type, key));
    // Modes 3 and 4 together tell the three lock patterns of readOnly_data() apart: geometry keys
    // are editable in both, scenario keys are locked in 3 only, and result keys are locked in
    // both.
    put(isReadOnlyProp(3, key));
    put(isReadOnlyProp(4, key));
    put(isHiddenProp(key));
    put(hasMetaSuffix(key));
    return bits;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, so moving one changes what has
// run before it. A slot ending in _data supplies the rows for the slot of the same name, and
// cleanup() runs after each row, not just after each function.
class tst_propclass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // First, so that both threads may be the first users of the kept
    // expressions.
    void twoThreads();

    void defaultFiles();
    void category_data();
    void category();
    void scenario_data();
    void scenario();
    void favorite_data();
    void favorite();
    void readOnly_data();
    void readOnly();
    void keyLists_data();
    void keyLists();
    void metaProps_data();
    void metaProps();
    void patterns();
    void reader_data();
    void reader();
    void readerMissingFile();

private:
    void writeUserFile(const QString &name, const QByteArray &content);
    // Stands in for the home folder of the program; the folder is deleted together with the test
    // object.
    QTemporaryDir m_home;
};

// A failed check here makes Qt Test skip all test functions, so none of them runs without a
// working private home.
void tst_propclass::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Has to come before instance() below, which loads the lists; otherwise files from the real
    // home of whoever runs the test could decide the results.
    qputenv("TARVOHOME", m_home.path().toUtf8());
    // The folder stays empty for now, so the readers fall back to the embedded lists;
    // writeUserFile() later puts its files here.
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("user")));
    NetMetaData::instance(); // reads the embedded defaults
}

// Also runs after a failed row, so one bad list cannot spoil the rows that follow. Most tests
// write no user file; removing a missing one just returns false, which is ignored. The files must
// go before the two readers are called, or the readers would load them again.
void tst_propclass::cleanup()
{
    // Back to the embedded defaults.
    QFile::remove(m_home.path() + QStringLiteral("/user/favorites.txt"));
    QFile::remove(m_home.path() + QStringLiteral("/user/scenprops.txt"));
    readFavorites();
    readScenProps();
}

// Only writes the file; the caller has to run the matching reader before the maps change. QVERIFY
// returns from this helper alone, so after a failed write the test is marked as failed but the
// caller carries on.
void tst_propclass::writeUserFile(const QString &name, const QByteArray &content)
{
    QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/") + name, content));
}

void tst_propclass::defaultFiles()
{
    // Both lists begin with the same six lines, which are the 6 in the two line counts below.
    const QByteArray head = "# Format: <element type>;<property>\r\n# ALL for all element types\r\n"
                            "# Example: \r\n# c;cchar\r\n# ALL;my_comment         \r\n#\r\n";
    const QByteArray fav = readFile(QStringLiteral(":/user/favorites.txt"));
    const QByteArray scen = readFile(QStringLiteral(":/user/scenprops.txt"));
    QVERIFY(fav.startsWith(head));
    QVERIFY(scen.startsWith(head));
    QVERIFY(fav.endsWith("# heater\r\nw;Q\r\nw;CVTO"));
    // The blank after the semicolon is really in the file. The map text below shows "MODE",
    // "pslope" and "CTO" without it, so the reader must trim keys.
    QVERIFY(fav.contains("\r\nc; MODE\r\n") && fav.contains("\r\nr; pslope\r\n") && fav.contains("\r\nk; CTO\r\n"));
    QVERIFY(scen.endsWith("ALL;t.u\r\n\r\n\r\n"));
    // The commented line in the middle must not reach the map: the m entry below has spowset and
    // spiset but no sqvolset.
    QVERIFY(scen.contains("m;spowset\r\n#m;sqvolset\r\nm;spiset\r\n"));
    // The sum is 43 line ends for 44 lines, since the last line, "w;CVTO", has no line end.
    QCOMPARE(fav.count('\n'), 6 + 2 + 11 + 25 - 1);
    // Here the last line does end in a line break, so nothing is subtracted. The 104 data lines
    // match the 104 alternatives counted in patterns(); the rest are the head, the commented m
    // line and two empty lines at the end.
    QCOMPARE(scen.count('\n'), 6 + 104 + 1 + 2);

    // The p entry names Q and v twice, because the reader keeps duplicates as they stand in the
    // file.
    QCOMPARE(mapText(favoriteProps),
             QStringLiteral("ALL=name c=Q,pslope,MODE d=TAMB f=Q g=Q,pslope k=Q,CTO "
                            "n=P.gauge,powset,pow.out,T.degC p=Q,v,pslope,Q,v r=Q,STATE,pslope "
                            "sub=variant v=Q,STATE w=Q,CVTO"));
    QCOMPARE(mapText(scenarioProps),
             QStringLiteral("ALL=p.l,p.u,p.cl,p.cu,m.l,m.u,pow.l,pow.u,q.l,q.u,t.l,t.u "
                            "c=steamcomp,cchar,echar,gasnode,mode,model,pimin,pomax,powermax,powmaxdrive,"
                            "revmin,revmax,rfact,pi,po,spi,spo,spow,sm,sqvol,whom,entry,exit,tamb "
                            "d=echar,gasnode,model,tamb g=re,rel,repd k=cto,state "
                            "m=class,ctl,elem,filename,par,smset,spowset,spiset,sposet,operationmode,mode "
                            "n=gasmix,pset,qset,mset,powset,tset p=vmin "
                            "r=vmin,entry,exit,mmax,qmax,pimin,pomax,sm,spi,spo,spow,state,sqvol "
                            "sub=steamcomp,cchar,echar,gasnode,mode,model,pimin,pomax,pomin,powermax,"
                            "powmaxdrive,revmin,revmax,rfact,pi,po,spi,spo,spow,sm,sqvol,whom,entry,exit,tamb "
                            "v=state w=cvto,state"));
}

void tst_propclass::category_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("category");

    QTest::newRow("scenario from the list") << "n" << "pset" << "scenario";
    // The endings ".deactivated" and ".transient" are cut before the lookup, in either case, so
    // these keys get the category of plain "pset".
    QTest::newRow("deactivated scenario") << "n" << "pset.deactivated" << "scenario";
    QTest::newRow("deactivated in capitals") << "n" << "PSET.DEACTIVATED" << "scenario";
    QTest::newRow("transient scenario") << "n" << "pset.transient" << "scenario";
    QTest::newRow("ALL entry, any type") << "p" << "p.cl" << "scenario";
    QTest::newRow("hidden type") << "n" << "type" << "hidden";
    QTest::newRow("hidden vis.ele") << "n" << "vis.ele" << "hidden";
    // The ending is cut for hidden keys as well, so a deactivated hidden key does not show up
    // under another category.
    QTest::newRow("hidden deactivated") << "n" << "Type.deactivated" << "hidden";
    QTest::newRow("hidden beats scenario") << "n" << "isSearchResult" << "hidden";
    QTest::newRow("geometry") << "n" << "x" << "geometry";
    QTest::newRow("result parameter") << "p" << "Q" << "results";
    QTest::newRow("unknown") << "n" << "myOwnKey" << "extra";
    QTest::newRow("unknown deactivated") << "n" << "myOwnKey.deactivated" << "extra";
    // For derived keys the prefix or ending alone decides, whatever its case: "foo" is known
    // nowhere, yet all these rows give "results".
    QTest::newRow("_prev") << "n" << "foo_PREV" << "results";
    QTest::newRow(".fromSolver") << "n" << "foo.FROMSOLVER" << "results";
    QTest::newRow(".min") << "n" << "foo.Min" << "results";
    QTest::newRow(".max") << "n" << "foo.max" << "results";
    QTest::newRow("diff_") << "n" << "DIFF_foo" << "results";
    QTest::newRow("WT_") << "n" << "wt_foo" << "results";
    QTest::newRow("Wtrans_") << "n" << "WTRANS_foo" << "results";
    // The derived forms are recognised before the lists and the geometry keys: "pset" alone is
    // "scenario" and "x" alone is "geometry", but with "_prev" or ".min" both become "results".
    QTest::newRow("derived of a scenario key") << "n" << "pset_prev" << "results";
    QTest::newRow("derived of a geometry key") << "n" << "x.min" << "results";
}

void tst_propclass::category()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(QString, category);
    QCOMPARE(getPropCategory(type, key), category);
}

void tst_propclass::scenario_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expected");

    // A type word is looked up in its own list and in the one of "ALL", and after that in the
    // catalogue. The rows for "ALL" further down go through the expression instead.
    QTest::newRow("list of n") << "n" << "pset" << true;
    QTest::newRow("list, other case") << "n" << "PSet" << true;
    QTest::newRow("transient ignored by the lists") << "n" << "qset.TRANSIENT" << true;
    QTest::newRow("ALL entry") << "v" << "t.u" << true;
    QTest::newRow("type word m") << "m" << "spiset" << true;
    QTest::newRow("commented line") << "m" << "sqvolset" << false;
    QTest::newRow("not listed, catalogue says no") << "p" << "Q" << false;
    // List type words are case-sensitive, so "N" finds no list of its own and the yes comes from
    // the catalogue. This is how the row reaches the catalogue with a key that the list of "n"
    // also holds.
    QTest::newRow("catalogue: scenario parameter of the type") << "N" << "pset" << true;
    QTest::newRow("catalogue: not a property of the type") << "n" << "mode" << false;
    // The lists are asked with the ending cut, the catalogue with the full key. So
    // "qset.TRANSIENT" succeeds through the list of "n", while "N" has just the catalogue and
    // fails.
    QTest::newRow("catalogue sees the transient ending") << "N" << "pset.transient" << false;
    QTest::newRow("ALL expression") << "ALL" << "pset" << true;
    QTest::newRow("all in small letters") << "all" << "PSET" << true;
    // The expression sees the key as given, so the same ending that a type lookup ignores makes
    // this one fail.
    QTest::newRow("ALL expression, transient not cut") << "ALL" << "pset.transient" << false;
    QTest::newRow("ALL expression, whole key only") << "ALL" << "psetx" << false;
    QTest::newRow("ALL expression, dotted key") << "ALL" << "P.L" << true;
    QTest::newRow("ALL expression, escaped point") << "ALL" << "pXl" << false;
    // Each alternative is anchored at both ends and none is empty, so an empty key matches
    // nothing.
    QTest::newRow("ALL expression, empty key") << "ALL" << "" << false;
}

void tst_propclass::scenario()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(bool, expected);
    QCOMPARE(isScenarioProp(type, key), expected);
}

void tst_propclass::favorite_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expected");

    QTest::newRow("ALL: P.gauge") << "ALL" << "P.gauge" << true;
    QTest::newRow("all: pslope") << "all" << "pslope" << true;
    QTest::newRow("ALL: other case") << "ALL" << "cvto" << true;
    QTest::newRow("ALL: point is escaped") << "ALL" << "PXgauge" << false;
    QTest::newRow("ALL: part of a key") << "ALL" << "Qx" << false;
    QTest::newRow("ALL: unknown") << "ALL" << "unknown" << false;
    QTest::newRow("N capital: ALL entry") << "N" << "name" << true;
    // With no list for "N" just the "ALL" entry is left, and that holds only "name". Unlike for
    // scenario keys, no catalogue steps in.
    QTest::newRow("N capital: n entry not found") << "N" << "P.gauge" << false;
    QTest::newRow("p: q in small letters") << "p" << "q" << true;
    QTest::newRow("p: name") << "p" << "name" << true;
    QTest::newRow("p: other type's key") << "p" << "CTO" << false;
    QTest::newRow("c: trimmed MODE") << "c" << "mode" << true;
    QTest::newRow("k: trimmed CTO") << "k" << "cto" << true;
    // "powset" is a favorite of "n", but here the ending is not cut, in contrast to
    // isScenarioProp().
    QTest::newRow("no transient handling") << "n" << "powset.transient" << false;
    // An unknown type word still gets the "ALL" entry, but "Q" is listed just under single types.
    QTest::newRow("unknown type word") << "zz" << "Q" << false;
}

void tst_propclass::favorite()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(bool, expected);
    QCOMPARE(isFavoriteProp(type, key), expected);
}

void tst_propclass::readOnly_data()
{
    // One letter per mode -1, 0, 1, 2, 3, 4, 5, 6: L locked, e editable.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("locks");

    // Three patterns occur: geometry keys are locked in modes 0, 1 and 2, scenario and extra keys
    // in 0 and 3, and result-like keys in all modes but 5.
    QTest::newRow("geometry x") << "x" << "eLLLeeee";
    QTest::newRow("scenario pset") << "pset" << "eLeeLeee";
    QTest::newRow("node1 in capitals") << "NODE1" << "LLLLLLeL";
    QTest::newRow("type") << "Type" << "LLLLLLeL";
    QTest::newRow("node2") << "node2" << "LLLLLLeL";
    QTest::newRow("derived _prev") << "foo_prev" << "LLLLLLeL";
    QTest::newRow("result parameter") << "Q" << "LLLLLLeL";
    QTest::newRow("internal CMP_SUBS") << "cmp_subs" << "LLLLLLeL";
    QTest::newRow("internal passivityStatus") << "passivityStatus" << "LLLLLLeL";
    // isInternalProp() says yes to "vis.ele", but internalPropsPattern() does not contain it, and
    // so it locks like an ordinary extra key.
    QTest::newRow("internal but not in the expression") << "vis.ele" << "eLeeLeee";
    QTest::newRow("expression matches whole keys") << "CMP_SUBSx" << "eLeeLeee";
    QTest::newRow("extra") << "myOwnKey" << "eLeeLeee";
}

void tst_propclass::readOnly()
{
    QFETCH(QString, key);
    QFETCH(QString, locks);
    // The order must match the letters in the rows: modes[i] belongs to locks.at(i), so the first
    // letter stands for mode -1 and not for mode 0.
    const int modes[] = {-1, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i)
        QVERIFY2(isReadOnlyProp(modes[i], key) == (locks.at(i) == QLatin1Char('L')),
                 qPrintable(QStringLiteral("mode %1").arg(modes[i])));
}

void tst_propclass::keyLists_data()
{
    // Letters: h hidden, r reserved, p plot item, i internal, d derived.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("flags");

    QTest::newRow("type") << "TYPE" << "hri";
    QTest::newRow("name") << "name" << "r";
    QTest::newRow("vis.ele") << "vis.ele" << "hri";
    QTest::newRow("pSymbol") << "psymbol" << "hrpi";
    QTest::newRow("favorites group") << "Favorites" << "r";
    QTest::newRow("extra group") << "extra" << "r";
    QTest::newRow("score") << "score" << "i";
    QTest::newRow("res_dx") << "RES_DX" << "i";
    QTest::newRow("NLEN") << "nlen" << "i";
    // A derived key counts as internal too, so "d" comes together with "i" in these rows.
    QTest::newRow("derived") << "WT_x" << "id";
    QTest::newRow("derived suffix") << "x.fromsolver" << "id";
    // "x.minval" contains ".min" but does not end in it, so it is not derived.
    QTest::newRow("min in the middle") << "x.minval" << "";
    QTest::newRow("plain") << "pset" << "";
}

void tst_propclass::keyLists()
{
    QFETCH(QString, key);
    QFETCH(QString, flags);
    // Each letter is checked both ways: a missing letter demands false, so a row with "" demands
    // false from all five functions.
    QCOMPARE(isHiddenProp(key), flags.contains('h'));
    QCOMPARE(isReservedKey(key), flags.contains('r'));
    QCOMPARE(isPlotItemKey(key), flags.contains('p'));
    QCOMPARE(isInternalProp(key), flags.contains('i'));
    QCOMPARE(isDerivedResultProp(key), flags.contains('d'));
}

void tst_propclass::metaProps_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("meta");
    QTest::addColumn<bool>("suffix");

    // The two functions differ in case: isMetaProp() ignores it, hasMetaSuffix() does not, so
    // ".DEFAULT" is meta but has no meta suffix.
    QTest::newRow(".DEFAULT") << "pset.DEFAULT" << true << false;
    QTest::newRow(".default") << "pset.default" << true << true;
    // "iconmode." is a prefix and must open the key, which is why "x.iconmode.y" below fails.
    // hasMetaSuffix() looks at endings alone.
    QTest::newRow("iconmode.") << "iconmode.x" << true << false;
    QTest::newRow("ICONMODE.") << "ICONMODE.x" << true << false;
    QTest::newRow("iconmode without point") << "iconmodex" << false << false;
    QTest::newRow("iconmode. inside") << "x.iconmode.y" << false << false;
    // Neither set contains the other: ".formula" is known to isMetaProp() alone, ".source" and
    // ".comment" to hasMetaSuffix() alone.
    QTest::newRow(".formula") << "p.formula" << true << false;
    QTest::newRow(".source") << "p.source" << false << true;
    QTest::newRow(".comment") << "p.comment" << false << true;
    QTest::newRow(".unit") << "p.unit" << true << true;
    QTest::newRow(".minval") << "p.minval" << true << true;
    QTest::newRow(".maxval") << "p.maxval" << true << true;
    QTest::newRow(".cat") << "p.cat" << true << true;
    QTest::newRow(".rules") << "p.rules" << true << true;
    QTest::newRow(".text") << "p.text" << true << true;
    QTest::newRow(".tooltip") << "p.tooltip" << true << true;
    QTest::newRow("point required") << "pxunit" << false << false;
    QTest::newRow("not at the end") << "p.unit.x" << false << false;
    QTest::newRow("plain") << "pset" << false << false;
}

void tst_propclass::metaProps()
{
    QFETCH(QString, key);
    QFETCH(bool, meta);
    QFETCH(bool, suffix);
    QCOMPARE(isMetaProp(key), meta);
    QCOMPARE(hasMetaSuffix(key), suffix);
}

void tst_propclass::patterns()
{
    QCOMPARE(internalPropsPattern(),
             QStringLiteral("^CMP_NODES$|^CMP_EDGES$|^CMP_SUBS$|^NLEN$|^CONN$|^passivityStatus$|^isSearchResult$"));
    // The length guards the middle part, which the checks of start and end below leave open.
    QCOMPARE(metaPropsPattern().size(), 96);
    QVERIFY(metaPropsPattern().startsWith(QLatin1String("^iconmode\\.|\\.default$|")));
    QVERIFY(metaPropsPattern().endsWith(QLatin1String("|\\.text$|\\.tooltip$")));

    // Type words in case-sensitive order, keys in list order, escaped.
    QVERIFY(favoritesPattern().startsWith(QLatin1String("^name$|^Q$|^pslope$|^MODE$|^TAMB$|")));
    QVERIFY(favoritesPattern().contains(QLatin1String("|^P\\.gauge$|")));
    QVERIFY(favoritesPattern().endsWith(QLatin1String("|^Q$|^CVTO$")));
    // Each key adds one "^" and no key contains one, so this counts the keys with duplicates:
    // 1+3+1+1+2+2+4+5+3+1+2+2 = 27 from ALL to w.
    QCOMPARE(favoritesPattern().count(QLatin1Char('^')), 27);
    QVERIFY(scenPropsPattern().startsWith(QLatin1String("^p\\.l$|^p\\.u$|")));
    QVERIFY(scenPropsPattern().endsWith(QLatin1String("|^cvto$|^state$")));
    QCOMPARE(scenPropsPattern().count(QLatin1Char('^')), 104);
}

void tst_propclass::reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // map text; "" when dropped
    QTest::addColumn<int>("invalid"); // the first invalid line; 0: none

    // A "#" in the first column skips the line whatever follows. The row also mixes both kinds of
    // line end, has blanks around a type word and a key, and ends without a line break.
    QTest::newRow("pairs, comments, empty lines")
        << QByteArray("# head;with;semicolons\r\n\r\nn;pset\nALL ; name \r\n\nn;qset") << "ALL=name n=pset,qset" << 0;
    QTest::newRow("duplicates stay") << QByteArray("n;a\nn;A\nn;a\n") << "n=a,A,a" << 0;
    QTest::newRow("type words case-sensitive") << QByteArray("N;x\nn;y\n") << "N=x n=y" << 0;
    // An empty key is valid and kept, so the type gets a list with one empty string rather than no
    // entry.
    QTest::newRow("empty key") << QByteArray("n;\n") << "n=" << 0;
    // A "#" after a blank starts no comment. With one semicolon the line is data, and the trimmed
    // type word is "# a".
    QTest::newRow("indented comment with one semicolon") << QByteArray(" # a;b\n") << "# a=b" << 0;
    QTest::newRow("only comments") << QByteArray("# nothing\r\n#\r\n") << "" << 0;
    QTest::newRow("empty file") << QByteArray() << "" << 0;
    // One bad line drops the whole file, including the valid lines before and after it.
    QTest::newRow("two semicolons") << QByteArray("n;pset\nn;a;b\nn;qset\n") << "" << 2;
    // Only a line with no characters at all counts as empty; blanks make it a data line without a
    // semicolon.
    QTest::newRow("line of blanks") << QByteArray("n;pset\n   \nn;qset\n") << "" << 2;
    QTest::newRow("indented comment") << QByteArray("n;pset\n  # remark\n") << "" << 2;
    QTest::newRow("no semicolon first") << QByteArray("pset\nn;qset\n") << "" << 1;
    QTest::newRow("after comments and empty lines") << QByteArray("# c\r\n\r\nn;pset\nx\n") << "" << 4;
}

void tst_propclass::reader()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(int, invalid);

    // Both readers must treat the same content alike; they differ in file name, target map and the
    // start of the message.
    struct Reader {
        const char *file;
        PropMap *map;
        void (*read)();
        const char *prefix;
    };
    const Reader readers[] = {
        {"favorites.txt", &favoriteProps, &readFavorites, "Favorites file "},
        {"scenprops.txt", &scenarioProps, &readScenProps, "File with scenario properties "},
    };
    for (const Reader &r : readers) {
        writeUserFile(QLatin1String(r.file), content);
        // Created after the file is written and anew for each reader, so the count below covers
        // the messages of a single read.
        LogCapture log;
        r.read();
        QCOMPARE(mapText(*r.map), expected);
        // Reading stops mattering after the first bad line: there is one critical message, naming
        // that line. The path appears twice in it, once after the prefix and once before the line
        // number, and the outer quotes belong to the logged text.
        if (invalid) {
            const QString path = m_home.path() + QStringLiteral("/user/") + QLatin1String(r.file);
            QCOMPARE(log.lines.size(), 1);
            QCOMPARE(log.lines.at(0).type, QtCriticalMsg);
            QCOMPARE(log.lines.at(0).text,
                     QLatin1Char('"') + QLatin1String(r.prefix) + path
                         + QStringLiteral(" contains at least one invalid line! Data not used! (%1:%2)\"")
                               .arg(path).arg(invalid));
        } else {
            QVERIFY(log.lines.isEmpty());
        }
    }

    // An empty favourites list matches no key, for "ALL" as for a type.
    if (expected.isEmpty()) {
        // An empty regular expression would match any key, so an empty list needs its own
        // handling. The empty key in the next check is the case most easily matched by mistake.
        QVERIFY(!isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("name")));
        QVERIFY(!isFavoriteProp(QStringLiteral("ALL"), QString()));
        QVERIFY(!isFavoriteProp(QStringLiteral("n"), QStringLiteral("name")));
    }
}

void tst_propclass::readerMissingFile()
{
    // Keys with expression characters are taken literally.
    writeUserFile(QStringLiteral("favorites.txt"), "n;a+b\nn;(x\nALL;[y]\n");
    // The expression for "ALL" has to follow the new list here, although earlier tests have
    // already used it with the defaults.
    readFavorites();
    QVERIFY(isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("a+b")));
    // Unescaped, "a+b" would match "aab", "(x" would not be a valid expression, and "[y]" would
    // match plain "y".
    QVERIFY(!isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("aab")));
    QVERIFY(isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("(X")));
    QVERIFY(isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("[y]")));
    QVERIFY(!isFavoriteProp(QStringLiteral("ALL"), QStringLiteral("y")));

    // Starts with an old entry to show that the map is emptied even when there is no file to read.
    PropMap map{{QStringLiteral("n"), {QStringLiteral("old")}}};
    LogCapture log;
    readTypeKeyFile(QStringLiteral("nosuchlist.txt"), map, QStringLiteral("Favorites file "));
    QVERIFY(map.empty());
    QCOMPARE(log.lines.size(), 1);
    // A missing file is just a warning, while an invalid line is critical. The path in the text is
    // the embedded one, the place tried after the user folder.
    QCOMPARE(log.lines.at(0).type, QtWarningMsg);
    QCOMPARE(log.lines.at(0).text,
             QStringLiteral("\"Favorites file :/user/nosuchlist.txt not found!\""));
}

void tst_propclass::twoThreads()
{
    // 100,000 keys from the lists, with affixes, case changes and noise.
    const QStringList seeds{"pset", "qset", "type", "vis.ele", "x", "y", "Q", "p", "T", "CMP_SUBS", "score",
                            "name", "P.gauge", "pslope", "CTO", "mode", "p.l", "t.u", "gasmix", "vmin",
                            "node1", "myOwnKey", "res_f", "passivityStatus", "state", "cchar"};
    const QStringList affixes{"", ".deactivated", ".transient", "_prev", ".fromSolver", ".min", ".MAX",
                              ".default", ".source", ".unit", ".formula", "x", ".comment"};
    const QStringList prefixes{"", "diff_", "WT_", "Wtrans_", "iconmode.", "act."};
    const QStringList types{"n", "p", "c", "sub", "k", "m", "N", "ALL", "zz", "d"};

    std::vector<QString> keys;
    std::vector<QString> keyTypes;
    keys.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        // The divisors 7, 3 and 11 make the parts change at different rates, and with no random
        // numbers a failure can be repeated. For i = 35 the parts are "act.", "CMP_SUBS" and "x";
        // 35 divides by 5, so the key becomes "ACT.CMP_SUBSX", with type "sub".
        QString key = prefixes.at((i / 7) % prefixes.size()) + seeds.at(i % seeds.size())
                      + affixes.at((i / 3) % affixes.size());
        if (i % 5 == 0)
            key = key.toUpper();
        keys.push_back(key);
        keyTypes.push_back(types.at((i / 11) % types.size()));
    }

    // Both threads start together, so that both may be the first to use the
    // kept expressions.
    std::vector<quint32> results[2];
    std::atomic<int> ready{0};
    auto work = [&](int t) {
        results[t].resize(keys.size());
        // Counted after the resize, so that memory allocation does not delay one thread past the
        // start. The loop below spins until both have arrived; the 2 must equal the number of
        // threads, or they would wait forever or start apart.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (size_t i = 0; i < keys.size(); ++i)
            results[t][i] = classify(keyTypes[i], keys[i]);
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    // Both joins must come before the results are read, as they make the writes of the threads
    // visible here.
    first.join();
    second.join();

    int mismatches = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        // The reference is computed afterwards on one thread, when the expressions have been
        // built; a thread that saw a half-built one would show up as a difference.
        const quint32 single = classify(keyTypes[i], keys[i]);
        if (results[0][i] != single || results[1][i] != single)
            ++mismatches;
    }
    QCOMPARE(mismatches, 0);
    // The set is not trivial.
    QVERIFY(classify(QStringLiteral("n"), QStringLiteral("pset")) != classify(QStringLiteral("n"), QStringLiteral("Q")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_propclass)
#include "tst_propclass.moc"
