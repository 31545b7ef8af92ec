// The images of a style sheet are read through the door before Qt sees the
// sheet: every spelling of url() (quoted, with blanks, escaped) in every
// property that takes an image names, afterwards, a built-in resource, a
// private copy of an image that was read and checked, or nothing; a refused
// image is listed with its file and why.  The rows are every spelling with
// every target, built when the test runs.

#include "services/fileaccess.h"
#include "services/stylesheetimages.h"

#include "fakepictures.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// CSS escapes of every character of `text`: "\66 " for "f" and so on.
QString hexEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
    return out;
}

QString backslashed(const QString &text)
{
    QString out;
    for (const QChar c : text)
        // A hex digit after a backslash would start a hex escape.
        out += c.isLetter() && !QStringLiteral("abcdefABCDEF").contains(c) ? QStringLiteral("\\") + c : QString(c);
    return out;
}

// The ways a sheet may spell url() around a name, and the properties that
// take images.
const QStringList kSpellings{
    QStringLiteral("url(%1)"),
    QStringLiteral("url( %1 )"),
    QStringLiteral("url(\"%1\")"),
    QStringLiteral("url( \"%1\" )"),
    QStringLiteral("url('%1')"),
    QStringLiteral("URL(%1)"),
    QStringLiteral("\\75 rl(%1)"),
    QStringLiteral("\\000075rl(%1)"),
    QStringLiteral("u\\rl(%1)"),
};
const QStringList kRules{
    QStringLiteral("QLabel { image: %1; }"),
    QStringLiteral("QLabel { border-image: %1 0 0 0 0 stretch; }"),
    QStringLiteral("QLabel { background-image: %1; }"),
    QStringLiteral("QLabel { background: red %1 no-repeat; }"),
    QStringLiteral("QTreeView::branch:closed { image: %1; }"),
    QStringLiteral("QPushButton { qproperty-icon: %1; }"),
};

// Every url() name of the sheet made safe, and whether every url() of it
// was matched plainly.
QStringList urlNames(const QString &text, bool *allPlain)
{
    static const QRegularExpression plain(QStringLiteral("url\\(\"([^\"\\\\]*)\"\\)"));
    static const QRegularExpression any(QStringLiteral("u\\W*r\\W*l\\W*\\("), QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    auto m = plain.globalMatch(text);
    while (m.hasNext())
        names << m.next().captured(1);
    int count = 0;
    auto a = any.globalMatch(text);
    while (a.hasNext()) {
        a.next();
        ++count;
    }
    *allPlain = count == names.size();
    return names;
}

} // namespace

class TestStyleSheetImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void images_data();
    void images();
    void builtInStays();
    void resourceUrl();
    void relativeFromWorkingDirectory();
    void sameImageOnce();
    void usedImageShows();

private:
    QTemporaryDir m_dir;
    QString m_red;
};

void TestStyleSheetImages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_red = m_dir.filePath(QStringLiteral("red.png"));
    QFile f(m_red);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pngOf(Qt::red));
    f.close();
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.png"))).constData(), 0644) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath(QStringLiteral("zero.png"))));
}

void TestStyleSheetImages::images_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("why"); // "" when the image is used
    const QList<QPair<QString, QString>> targets{
        {m_red, QString()},
        {m_dir.filePath(QStringLiteral("pipe.png")), QStringLiteral("is not a regular file")},
        {m_dir.filePath(QStringLiteral("zero.png")), QStringLiteral("is not a regular file")},
        {m_dir.filePath(QStringLiteral("none.png")), QString()},
    };
    for (const auto &t : targets) {
        const QString file = QFileInfo(t.first).fileName();
        for (const QString &rule : kRules)
            for (const QString &spelling : kSpellings)
                QTest::addRow("%s in %s as %s", qPrintable(file), qPrintable(rule.section(QLatin1Char('{'), 1, 1).section(QLatin1Char(':'), 0, 0).trimmed()),
                              qPrintable(spelling))
                    << rule.arg(spelling.arg(t.first)) << t.first << t.second;
        // The name itself escaped.
        QTest::addRow("%s escaped in hex", qPrintable(file)) << kRules.first().arg(QStringLiteral("url(%1)").arg(hexEscaped(t.first)))
                                                            << t.first << t.second;
        QTest::addRow("%s with backslashes", qPrintable(file))
            << kRules.first().arg(QStringLiteral("url(\"%1\")").arg(backslashed(t.first))) << t.first << t.second;
        QTest::addRow("%s in a comment", qPrintable(file))
            << QStringLiteral("/* url(%1) */ QLabel { }").arg(t.first) << t.first << t.second;
        QTest::addRow("%s in a url() never closed", qPrintable(file))
            << QStringLiteral("QLabel { image: url(%1").arg(t.first) << t.first << t.second;
    }
}

void TestStyleSheetImages::images()
{
    QFETCH(QString, sheet);
    QFETCH(QString, target);
    QFETCH(QString, why);
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, QStringLiteral("sheet.qss"));
    QVERIFY2(!safe.text.isEmpty(), qPrintable(sheet));
    QVERIFY2(!safe.text.contains(target), qPrintable(safe.text));
    bool allPlain = false;
    const QStringList names = urlNames(safe.text, &allPlain);
    QVERIFY2(allPlain, qPrintable(safe.text));
    QCOMPARE(names.size(), 1);
    const bool used = QFileInfo(target).isFile();
    if (used) {
        // A copy of the very bytes, which Qt may open.
        QVERIFY(safe.refused.empty());
        QVERIFY(!names.first().isEmpty());
        QFile copy(names.first());
        QFile original(target);
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        return;
    }
    QCOMPARE(names.first(), QString());
    // An image that is not there is left out quietly, as Qt leaves it out.
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
        QVERIFY(safe.refused.empty());
        return;
    }
    QCOMPARE(safe.refused.size(), size_t(1));
    QCOMPARE(safe.refused.front().file, target);
    QVERIFY2(safe.refused.front().reason.contains(why), qPrintable(safe.refused.front().reason));
}

// The sheet's built-in images stay as they are; a sheet without images
// comes back unchanged.
void TestStyleSheetImages::builtInStays()
{
    const QString sheet = QStringLiteral(
        "QTreeView::branch:closed { image: url(\":/iconsStyleSheet/icons stylesheet/stylesheet-branch-closed.png\"); }\n"
        "QLabel { color: red; /* no image */ }\n");
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, QStringLiteral("sheet.qss"));
    QCOMPARE(safe.text, sheet);
    QVERIFY(safe.refused.empty());
}

// A resource named as a URL stays a resource, named so that no file engine
// takes it for a path.
void TestStyleSheetImages::resourceUrl()
{
    const SafeStyleSheet safe = makeStyleSheetSafe(
        QStringLiteral("QLabel { image: url(qrc:/iconsStyleSheet/icons stylesheet/stylesheet-vline.png); }"), QString());
    QVERIFY(safe.refused.empty());
    QCOMPARE(safe.text, QStringLiteral("QLabel { image: url(\":/iconsStyleSheet/icons stylesheet/stylesheet-vline.png\"); }"));
}

// A relative name is taken from the working directory, as Qt takes it.
void TestStyleSheetImages::relativeFromWorkingDirectory()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const SafeStyleSheet safe = makeStyleSheetSafe(QStringLiteral("QLabel { image: url(red.png); }"), QString());
    QDir::setCurrent(before);
    QVERIFY(safe.refused.empty());
    bool allPlain = false;
    const QStringList names = urlNames(safe.text, &allPlain);
    QCOMPARE(names.size(), 1);
    QVERIFY(QFileInfo(names.first()).isFile());
    QVERIFY(!names.first().startsWith(m_dir.path()));
}

// One image named twice is read and told once.
void TestStyleSheetImages::sameImageOnce()
{
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.png"));
    const SafeStyleSheet safe = makeStyleSheetSafe(
        QStringLiteral("QLabel { image: url(%1); } QPushButton { image: url(\"%1\"); }").arg(pipe), QString());
    QCOMPARE(safe.refused.size(), size_t(1));
}

// A widget styled with a sheet made safe shows its image as before.
void TestStyleSheetImages::usedImageShows()
{
    QLabel label;
    label.resize(40, 40);
    label.setStyleSheet(makeStyleSheetSafe(QStringLiteral("QLabel { border-image: url(%1) 0 0 0 0 stretch; }").arg(m_red),
                                           QString())
                            .text);
    const QImage shot = label.grab().toImage();
    QCOMPARE(QColor(shot.pixel(20, 20)), QColor(Qt::red));
}

QTEST_MAIN(TestStyleSheetImages)
#include "tst_stylesheetimages.moc"
