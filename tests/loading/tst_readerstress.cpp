// Stress test of the parallel scenario reader: a file with many lines for the
// same elements, with new keys appearing all along, read 50 times; every
// reading must give the model of a plain serial reading.

#include "model/netdata.h"
#include "loading/tarvoreader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// Names run from E0 to E299. The dump of a complete model has this many lines, which the test
// checks before it trusts the reference.
constexpr int elementCount = 300;
constexpr int lineCount = 60000;
constexpr int readings = 50;

QString geometryText()
{
    QString text;
    for (int i = 0; i < elementCount; ++i) {
        // Odd numbers become pipes and even ones nodes, so the end nodes E0 and E2 exist. E1 names
        // E2 one line before E2 itself appears.
        if (i % 2)
            text += QStringLiteral("p, name=E%1, node1=E0, node2=E2\n").arg(i);
        else
            text += QStringLiteral("n, name=E%1, x=%1\n").arg(i);
    }
    return text;
}

QString scenarioText()
{
    QString text;
    // The seed is fixed and quint32 wraps by definition, so each run of the test gets the same
    // text. The shift drops the low bits, which repeat with short periods in such a generator.
    quint32 state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffffff;
    };
    for (int line = 0; line < lineCount; ++line) {
        // A few elements get most of the lines.
        const int e = next() % 8 == 0 ? int(next() % elementCount) : int(next() % 5);
        // About seven lines in eight go to E0 to E4, two of which are pipes.
        text += QStringLiteral("name=E%1").arg(e);
        const int fields = 1 + int(next() % 6);
        for (int f = 0; f < fields; ++f) {
            // Keys old and new: the pool grows with the line number.
            const int k = int(next() % (20 + line / 50));
            QString key = QStringLiteral("key%1").arg(k);
            if (next() % 4 == 0)
                key = key.toUpper();
            const quint32 kind = next() % 20;
            if (kind == 0)
                text += QStringLiteral(", qset="); // empty scenario value of a node
            else if (kind == 1)
                text += QStringLiteral(", %1=").arg(key); // empty value, dropped
            else
                text += QStringLiteral(", %1=%2").arg(key).arg(line * 10 + f);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void readGeometry(NetData &model, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    TarvoReader reader(&model, nullptr);
    reader.readGeom(&buffer, QString(), QString());
}

// The rules of a scenario line, read one line after the other.
void serialReading(NetData &model, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The text ends with a line break, so the last piece is empty and falls to the size check.
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        element *ele = model.getElement(fields.at(0).section(QLatin1Char('='), 1).trimmed());
        if (!ele)
            continue;
        const QString type = ele->at(QStringLiteral("type"));
        for (int i = 1; i < fields.size(); ++i) {
            // scenarioText() writes an equals sign into each field, even an empty one, so kv has a
            // second part.
            const QStringList kv = fields.at(i).split(QLatin1Char('='));
            const QString key = kv.at(0).trimmed();
            const QString value = kv.at(1).trimmed();
            // The reader's own rule decides which empty values count, and it needs the element's
            // type. A later line overwrites an earlier one.
            if (value.isEmpty() && !TarvoReader::isScenarioProperty(type, key))
                continue;
            (*ele)[key] = value;
        }
    }
}

QStringList dump(const NetData &model)
{
    QStringList out;
    for (const elements *c : {&model.nodes, &model.edges}) {
        for (const auto &e : *c) {
            QString line = e.first + QLatin1Char(':');
            for (const auto &p : e.second)
                line += QLatin1Char(' ') + p.first + QLatin1Char('=') + p.second;
            out << line;
        }
    }
    return out;
}

} // namespace

class TestReaderStress : public QObject
{
    Q_OBJECT

private slots:
    void sameModelEveryTime();
};

void TestReaderStress::sameModelEveryTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString geom = geometryText();
    const QString scen = scenarioText();
    const QString path = dir.filePath(QStringLiteral("stress.scen"));
    {
        // Leaving the block closes the file and flushes it before the reader opens it by path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scen.toUtf8());
    }

    NetData reference;
    readGeometry(reference, geom);
    serialReading(reference, scen);
    const QStringList expected = dump(reference);
    QCOMPARE(expected.size(), elementCount);

    // The lambda captures nothing, so it converts to the plain function pointer Qt wants.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                          const QString &) {});
    for (int run = 0; run < readings; ++run) {
        NetData model;
        readGeometry(model, geom);
        TarvoReader reader(&model, nullptr);
        QCOMPARE(reader.readScenariofileByPath(path), 1);
        const QStringList got = dump(model);
        if (got != expected) {
            // QFAIL returns from the function, so the handler goes back first.
            qInstallMessageHandler(previous);
            // value() yields an empty string past the end, so a longer result is reported too. If
            // got is merely cut short, the loop finds nothing and the last QFAIL speaks.
            for (int i = 0; i < got.size(); ++i)
                if (got.at(i) != expected.value(i))
                    QFAIL(qPrintable(QStringLiteral("run %1 differs at %2").arg(run).arg(got.at(i).left(200))));
            QFAIL("models differ");
        }
    }
    qInstallMessageHandler(previous);
}

QTEST_GUILESS_MAIN(TestReaderStress)
#include "tst_readerstress.moc"
