// The unit tables: their contents and the four lookups with the affix rules.

#include "services/units.h"

#include <QtTest>

#include <map>

// The slots share the global unit tables and depend on their order, as Qt Test runs them in the
// order of declaration. emptyBeforeInit() needs untouched tables, tableShape() fills them, and
// lookups() relies on that, so running lookups() alone would find nothing. stripAffixes() works on
// text and does not look at the tables.
class tst_units : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the tables are empty until initUnitTables().
    void emptyBeforeInit()
    {
        QVERIFY(defaultUnits().empty());
        QVERIFY(conventionUnits().empty());
        // A lookup in an empty table gives an empty string and does not fill the table by itself.
        QCOMPARE(defaultUnit("pset"), QString());
        QCOMPARE(conventionUnitName("pset"), QString());
    }

    void tableShape()
    {
        // This is the call that fills the tables for the slots that follow.
        initUnitTables();
        initUnitTables(); // a second call gives the same contents
        QCOMPARE(int(defaultUnits().size()), 140);
        QCOMPARE(int(conventionUnits().size()), 140);

        // Counting entries per unit catches a wrong unit that the total would miss. The expected
        // counts add up to the 140 entries checked above.
        std::map<QString, int> perUnit;
        for (const auto &e : defaultUnits())
            ++perUnit[e.second];
        const std::map<QString, int> expected{
            {"[1]", 45},      {"[bar]", 21},    {"[barg]", 1},     {"[1000Nm^3/h]", 13},
            {"[t/h]", 2},     {"[kg/s]", 3},    {"[m^3/s]", 2},    {"[MW]", 15},
            {"[K]", 11},      {"[C]", 1},       {"[m]", 4},        {"[mm]", 1},
            {"[m/s]", 1},     {"[W/m^2/K]", 1}, {"[kJ/kg]", 2},    {"[1/min]", 3},
            {"[kg/m^3]", 1},  {"[MJ/mol]", 1},  {"[mol/kg]", 2},   {"[kWh/m^3]", 2},
            {"[bar/km]", 1},  {"[kg]", 1},      {"[Nm^3]", 1},     {"[%]", 1},
            {"[...]", 4}};
        QCOMPARE(perUnit, expected);

        // Same keys in both tables; exactly 14 become "[barg]" (from "[bar]")
        // and 7 become "[C]" (from "[K]"); all others keep their unit.
        int toGauge = 0, toCelsius = 0;
        // Both tables are walked in step, which works because they iterate in the same key order.
        // A key missing from one of them shows up as unequal keys at that position.
        auto d = defaultUnits().begin();
        for (const auto &c : conventionUnits()) {
            QVERIFY(d != defaultUnits().end());
            // This comparison respects case, so the two tables must also agree in the spelling of
            // their keys.
            QCOMPARE(c.first, d->first);
            if (c.second != d->second) {
                if (d->second == "[bar]" && c.second == "[barg]")
                    ++toGauge;
                else if (d->second == "[K]" && c.second == "[C]")
                    ++toCelsius;
                else
                    QFAIL(qPrintable(c.first + ": " + d->second + " -> " + c.second));
            }
            ++d;
        }
        // Of the 21 "[bar]" entries 7 thus keep their unit, and of the 11 "[K]" entries 4 do.
        QCOMPARE(toGauge, 14);
        QCOMPARE(toCelsius, 7);
        // Keys keep the spelling of the table.
        QVERIFY(defaultUnits().find("p_in") != defaultUnits().end());
        // The search ignores case, yet the entry it finds still carries the capital letter.
        QCOMPARE(defaultUnits().find("p_in")->first, QString("P_in"));
    }

    // Each key has four expected results: the unit with and without brackets, from the default and
    // from the convention table. Four empty strings mean that the key is unknown.
    void lookups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<QString>("convention");
        QTest::addColumn<QString>("conventionName");

        QTest::newRow("pset") << "pset" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("PSET") << "PSET" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("Pset") << "Pset" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("p_in") << "p_in" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("sposet") << "sposet" << "[bar]" << "bar" << "[barg]" << "barg";
        // Not every pressure or temperature changes by convention: "p" stays in bar and "t" in K,
        // while "pset" and "tset" change.
        QTest::newRow("p") << "p" << "[bar]" << "bar" << "[bar]" << "bar";
        QTest::newRow("t") << "t" << "[K]" << "K" << "[K]" << "K";
        QTest::newRow("tset") << "tset" << "[K]" << "K" << "[C]" << "C";
        QTest::newRow("t.degc") << "t.degc" << "[C]" << "C" << "[C]" << "C";
        QTest::newRow("p.gauge") << "p.gauge" << "[barg]" << "barg" << "[barg]" << "barg";
        QTest::newRow("qset") << "qset" << "[1000Nm^3/h]" << "1000Nm^3/h" << "[1000Nm^3/h]"
                              << "1000Nm^3/h";
        QTest::newRow("mmax") << "mmax" << "[1000Nm^3/h]" << "1000Nm^3/h" << "[1000Nm^3/h]"
                              << "1000Nm^3/h";
        QTest::newRow("x") << "x" << "[1]" << "1" << "[1]" << "1";
        QTest::newRow("ES_PV") << "ES_PV" << "[...]" << "..." << "[...]" << "...";
        QTest::newRow("htc") << "htc" << "[W/m^2/K]" << "W/m^2/K" << "[W/m^2/K]" << "W/m^2/K";
        QTest::newRow("x_argon") << "x_argon" << "[1]" << "1" << "[1]" << "1";

        // Affixes: "act." in front, ".transient" and then ".deactivated" behind.
        QTest::newRow("act.pset") << "act.pset" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("transient") << "pset.transient" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("deactivated") << "pset.deactivated" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("all three, mixed case")
            << "ACT.Pset.Transient.DEACTIVATED" << "[bar]" << "bar" << "[barg]" << "barg";
        QTest::newRow("act.tamb.transient") << "act.tamb.transient" << "[K]" << "K" << "[C]" << "C";
        // The ending ".deactivated" is looked for first and is not last here. Then ".transient" is
        // removed, which leaves "pset.deactivated", a key the tables do not have.
        QTest::newRow("affixes in wrong order") << "pset.deactivated.transient" << "" << "" << ""
                                                << "";
        // One "act." is removed, and the remaining "act.p" is not a key.
        QTest::newRow("act. twice") << "act.act.p" << "" << "" << "" << "";
        QTest::newRow("affix alone") << "act." << "" << "" << "" << "";
        QTest::newRow("unknown") << "no such key" << "" << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "" << "";
    }

    void lookups()
    {
        QFETCH(QString, key);
        QFETCH(QString, unit);
        QFETCH(QString, unitName);
        QFETCH(QString, convention);
        QFETCH(QString, conventionName);
        // Kept for comparison after the four lookups, since removing affixes changes a text in
        // place and must not reach the caller's key.
        const QString original = key;

        QCOMPARE(defaultUnit(key), unit);
        QCOMPARE(defaultUnitName(key), unitName);
        QCOMPARE(conventionUnit(key), convention);
        QCOMPARE(conventionUnitName(key), conventionName);
        QCOMPARE(key, original); // the caller's text is not changed
        // Looking up an unknown key with the index operator of a map would add an entry; the sizes
        // would then grow after rows such as "unknown".
        QCOMPARE(int(defaultUnits().size()), 140); // lookups never insert
        QCOMPARE(int(conventionUnits().size()), 140);
    }

    // These rows test the affix rules without the tables, so the keys need not exist there.
    void stripAffixes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stripped");

        QTest::newRow("plain") << "pset" << "pset";
        QTest::newRow("act.") << "act.pset" << "pset";
        QTest::newRow("ACT.") << "ACT.pset" << "pset";
        QTest::newRow(".transient") << "q.Transient" << "q";
        QTest::newRow(".deactivated") << "q.DeActivated" << "q";
        QTest::newRow("all") << "act.q.transient.deactivated" << "q";
        QTest::newRow("wrong order") << "q.deactivated.transient" << "q.deactivated";
        // Each affix is taken off at most once: one "act." in front and one ".transient" behind
        // are left over.
        QTest::newRow("each once") << "act.act.q.transient.transient" << "act.q.transient";
        QTest::newRow("in the middle") << "q.transient.x" << "q.transient.x";
        QTest::newRow("prefix only at start") << "xact.q" << "xact.q";
        // An affix may be the whole text, and the result is then empty.
        QTest::newRow("whole text") << ".deactivated" << "";
        QTest::newRow("empty") << "" << "";
    }

    void stripAffixes()
    {
        QFETCH(QString, key);
        QFETCH(QString, stripped);
        // The function changes its argument, so the fetched key itself holds the result.
        stripPropertyAffixes(key);
        QCOMPARE(key, stripped);
    }
};

QTEST_MAIN(tst_units)
#include "tst_units.moc"
