/*
 * Checks that a text resource is linked into this test binary.
 */
#include <QtTest>

class tst_skeleton : public QObject
{
    Q_OBJECT
private slots:
    void resourcesAreLinked() { QVERIFY(QFile::exists(QStringLiteral(":/user/tsoil_tamb.txt"))); }
};

QTEST_MAIN(tst_skeleton)
#include "tst_skeleton.moc"
