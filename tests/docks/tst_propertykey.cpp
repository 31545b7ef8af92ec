// Which property criteria name exactly one key, so that the key is looked up
// instead of the criterion being tested on every property.

#include "docks/propertykey.h"

#include <QtTest>

// Feeds patterns to exactKeyOf and compares the key it returns. An empty result is expected for
// patterns that are not "^key$" with a key of ASCII letters, digits, underscores and dashes.
class TestPropertyKey : public QObject
{
    Q_OBJECT

private slots:
    void exactKey_data();
    void exactKey();
};

void TestPropertyKey::exactKey_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("key");

    QTest::newRow("anchored word") << "^name$" << "name";
    QTest::newRow("letters, digits, underscore, dash") << "^Vis_size-2$" << "Vis_size-2";
    QTest::newRow("one letter") << "^p$" << "p";
    // The expected result equals that of a refusal, so the return value alone does not tell "^$"
    // from a pattern without an exact key.
    QTest::newRow("empty key") << "^$" << "";
    QTest::newRow("not anchored") << "name" << "";
    QTest::newRow("anchored at the start only") << "^name" << "";
    QTest::newRow("anchored at the end only") << "name$" << "";
    QTest::newRow("wildcard") << "^na.e$" << "";
    QTest::newRow("alternative") << "^node1$|^node2$" << "";
    QTest::newRow("space") << "^vis size$" << "";
    QTest::newRow("non-ASCII letter") << QStringLiteral("^gr\u00f6\u00dfe$") << "";
    QTest::newRow("empty pattern") << "" << "";
}

void TestPropertyKey::exactKey()
{
    QFETCH(QString, pattern);
    QFETCH(QString, key);
    QCOMPARE(exactKeyOf(pattern), key);
}

// Only strings are handled, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestPropertyKey)
#include "tst_propertykey.moc"
