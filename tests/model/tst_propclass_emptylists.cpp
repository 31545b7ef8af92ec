#include <QtTest>

#include "model/keys.h"
#include "logcapture.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "testfiles.h"

// The catalogue is built with a user "favorites.txt" that holds no data line
// and a user "scenprops.txt" that is dropped for an invalid line.  The
// scenario expression of "ALL" is built once per process, so this
// configuration has its own executable.

class tst_propclass_emptylists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyLists_data();
    void emptyLists();

private:
    QTemporaryDir m_home;
    QList<LogCapture::Line> m_log;
};

void tst_propclass_emptylists::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("TARVOHOME", m_home.path().toUtf8());
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("user")));
    QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/favorites.txt"),
                      "# Format: <element type>;<property>\r\n#\r\n\r\n"));
    QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/scenprops.txt"),
                      "n;pset\r\nALL;p.l\r\nn;qset;mset\r\nn;tset\r\n"));

    {
        LogCapture log;
        NetMetaData::instance();
        m_log = log.lines;
    }

    QVERIFY(favoriteProps.empty());
    QVERIFY(scenarioProps.empty());
    const QString critical = QStringLiteral("\"File with scenario properties ") + m_home.path()
                             + QStringLiteral("/user/scenprops.txt contains at least one invalid line! Data not used! (")
                             + m_home.path() + QStringLiteral("/user/scenprops.txt:3)\"");
    QVERIFY(m_log.contains({QtCriticalMsg, critical}));
    QVERIFY(favoritesPattern().isEmpty());
    QVERIFY(scenPropsPattern().isEmpty());
}

void tst_propclass_emptylists::emptyLists_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("pset") << "pset";
    QTest::newRow("name") << "name";
    QTest::newRow("p.l") << "p.l";
    QTest::newRow("empty") << "";
}

void tst_propclass_emptylists::emptyLists()
{
    QFETCH(QString, key);
    // The empty expressions match no key.
    QVERIFY(!isScenarioProp(QStringLiteral("ALL"), key));
    QVERIFY(!isFavoriteProp(QStringLiteral("ALL"), key));
    QVERIFY(!isFavoriteProp(QStringLiteral("n"), key));

    // The scenario expression of "ALL" stays as first built, even when the
    // map is filled later.
    scenarioProps[QStringLiteral("n")] = QStringList{key};
    QVERIFY(!isScenarioProp(QStringLiteral("ALL"), key));
    QVERIFY(isScenarioProp(QStringLiteral("n"), key));
    scenarioProps.clear();
}

QTEST_GUILESS_MAIN(tst_propclass_emptylists)
#include "tst_propclass_emptylists.moc"
