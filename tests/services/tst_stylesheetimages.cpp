// A style sheet is rebuilt before Qt sees it: every spelling of url()
// (quoted, with blanks, escaped) in every property that takes an image
// names, afterwards, a built-in resource or a private copy of an image that
// was read and checked; a declaration whose image cannot be used is left out
// whole and the image told with why.  Every kind of declaration by which a
// sheet could hand a widget text or a file is kept, made safe or left out
// and told, as the table of declarations says.  The rows are built when the
// test runs.

#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "services/stylesheetimages.h"

#include "fakepictures.h"
#include "opencounter.h"
#include "testfiles.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// CSS escapes of every character of `text`: "\000066" for "f" and so on
// (six digits: Qt's parser takes a blank after fewer as a blank).
QString hexEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += QStringLiteral("\\%1").arg(c.unicode(), 6, 16, QLatin1Char('0'));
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
    QStringLiteral("\\75rl(%1)"),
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

// The url() names of a sheet made safe, in their order.
QStringList copiesNamed(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]*)\"\\)"));
    QStringList names;
    auto m = url.globalMatch(text);
    while (m.hasNext()) {
        const QString name = m.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

// What becomes of a declaration.
enum Outcome {
    Kept,     // handed to Qt as written
    MadeSafe, // handed to Qt with its images pointed at copies
    LeftOut,  // not handed to Qt, and told
    Dropped   // not handed to Qt, not told (a comment)
};

class TestStyleSheetImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void images_data();
    void images();
    void declarations_data();
    void declarations();
    void builtInStays();
    void resourceUrl();
    void relativeBesideTheSheet_data();
    void relativeBesideTheSheet();
    void sameImageOnce();
    void usedImageShows();
    void picturesDecodedOnce_data();
    void picturesDecodedOnce();
    void picturesBoundTogether_data();
    void picturesBoundTogether();
    void decodingsPerUse_data();
    void decodingsPerUse();
    void iconUsesBoundTogether();
    void leftOverCopiesRemoved();

private:
    QTemporaryDir m_dir;
    QString m_red;
    QString m_pipe;
};

void TestStyleSheetImages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_red = m_dir.filePath(QStringLiteral("red.png"));
    QFile f(m_red);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pngOf(Qt::red));
    f.close();
    m_pipe = m_dir.filePath(QStringLiteral("pipe.png"));
    QVERIFY(::mkfifo(QFile::encodeName(m_pipe).constData(), 0644) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath(QStringLiteral("zero.png"))));
}

void TestStyleSheetImages::images_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("why"); // "" when the image is used
    const QList<QPair<QString, QString>> targets{
        {m_red, QString()},
        {m_pipe, QStringLiteral("is not a regular file")},
        {m_dir.filePath(QStringLiteral("zero.png")), QStringLiteral("is not a regular file")},
        {m_dir.filePath(QStringLiteral("none.png")), QStringLiteral("does not exist")},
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
        QTest::addRow("%s in a url() never closed", qPrintable(file))
            << QStringLiteral("QLabel { image: url(%1").arg(t.first) << t.first << t.second;
    }
}

// Each image named is read: used through its copy, or its declaration left
// out and the image told with why (one that is not there too: Qt would look
// for it under other names in the working folder).
void TestStyleSheetImages::images()
{
    QFETCH(QString, sheet);
    QFETCH(QString, target);
    QFETCH(QString, why);
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, QStringLiteral("sheet.qss"));
    QVERIFY2(!safe.text.contains(target), qPrintable(safe.text));
    bool allPlain = false;
    const QStringList names = urlNames(safe.text, &allPlain);
    QVERIFY2(allPlain, qPrintable(safe.text));
    if (why.isEmpty()) {
        // A copy of the very bytes, which Qt may open.
        QVERIFY(safe.refused.empty());
        QCOMPARE(names.size(), 1);
        QVERIFY(!names.first().isEmpty());
        QFile copy(names.first());
        QFile original(target);
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        return;
    }
    // Never an empty or unread name: the declaration is left out whole.
    QCOMPARE(names, QStringList());
    QVERIFY2(!safe.text.contains(QLatin1Char(':')) || safe.text.contains(QLatin1String("QTreeView::")), qPrintable(safe.text));
    QCOMPARE(safe.refused.size(), size_t(1));
    QCOMPARE(safe.refused.front().file, target);
    QVERIFY2(safe.refused.front().reason.contains(why), qPrintable(safe.refused.front().reason));
    QVERIFY2(safe.refused.front().reason.contains(QLatin1String("left out")), qPrintable(safe.refused.front().reason));
}

void TestStyleSheetImages::declarations_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("told"); // words of the refusal ("" none)
    const QString pipe = m_pipe;
    const QString markup = QStringLiteral("\"<img src='%1'>\"").arg(pipe);
    auto row = [](const QString &name, const QString &sheet, Outcome outcome, const QString &told) {
        QTest::addRow("%s", qPrintable(name)) << sheet << int(outcome) << told;
    };

    // Widget properties that take text (a label reads it as rich text), a
    // document, a style sheet, or change how text is read.
    for (const char *p : {"text", "toolTip", "whatsThis", "statusTip", "html", "plainText", "markdown", "windowTitle",
                          "title", "placeholderText", "documentTitle", "accessibleName", "accessibleDescription",
                          "windowIconText", "prefix", "suffix", "specialValueText", "inputMask"})
        row(QStringLiteral("qproperty-%1 with markup").arg(QLatin1String(p)),
            QStringLiteral("QLabel { qproperty-%1: %2; }").arg(QLatin1String(p), markup), LeftOut, QStringLiteral("rich text"));
    for (const char *p : {"source", "searchPaths", "windowFilePath"})
        row(QStringLiteral("qproperty-%1 naming a file").arg(QLatin1String(p)),
            QStringLiteral("QTextBrowser { qproperty-%1: \"%2\"; }").arg(QLatin1String(p), pipe), LeftOut,
            QStringLiteral("document"));
    row(QStringLiteral("qproperty-source as url()"), QStringLiteral("QTextBrowser { qproperty-source: url(%1); }").arg(pipe),
        LeftOut, QStringLiteral("document"));
    row(QStringLiteral("qproperty-styleSheet"),
        QStringLiteral("QLabel { qproperty-styleSheet: \"QLabel { image: url(%1) }\"; }").arg(pipe), LeftOut,
        QStringLiteral("style sheet"));
    for (const char *p : {"textFormat: RichText", "openExternalLinks: true", "openLinks: true",
                          "textInteractionFlags: LinksAccessibleByMouse"})
        row(QStringLiteral("qproperty-%1").arg(QLatin1String(p)), QStringLiteral("QLabel { qproperty-%1; }").arg(QLatin1String(p)),
            LeftOut, QStringLiteral("how a widget reads"));
    row(QStringLiteral("qproperty- of a property not known"), QStringLiteral("QLabel { qproperty-note: %1; }").arg(markup),
        LeftOut, QStringLiteral("could take text"));
    // Spellings of the property's name.
    row(QStringLiteral("QPROPERTY-TEXT in capitals"), QStringLiteral("QLabel { QPROPERTY-TEXT: %1; }").arg(markup), LeftOut,
        QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text with a backslash"), QStringLiteral("QLabel { q\\property-te\\xt: %1; }").arg(markup),
        LeftOut, QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text escaped in hex"),
        QStringLiteral("QLabel { \\71\\70\\72\\6f\\70\\65\\72\\74\\79-text: %1; }").arg(markup), LeftOut,
        QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text without a selector"), QStringLiteral("qproperty-text: %1;").arg(markup), LeftOut,
        QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text without a closing brace"), QStringLiteral("QLabel { qproperty-text: %1").arg(markup),
        LeftOut, QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text in @media"),
        QStringLiteral("@media screen { QLabel { qproperty-text: %1; } }").arg(markup), LeftOut, QStringLiteral("rich text"));
    row(QStringLiteral("qproperty-text where a selector stands"),
        QStringLiteral("qproperty-text: %1 { color: red; }").arg(markup), LeftOut, QStringLiteral("selector"));
    row(QStringLiteral("qproperty-text in a comment never closed"),
        QStringLiteral("QLabel { color: red; } /* QLabel { qproperty-text: %1; }").arg(markup), Dropped, QString());

    // Properties that take a picture: from a url() read and copied only.
    for (const char *p : {"icon", "pixmap", "windowIcon"}) {
        row(QStringLiteral("qproperty-%1 of an image").arg(QLatin1String(p)),
            QStringLiteral("QLabel { qproperty-%1: url(%2); }").arg(QLatin1String(p), m_red), MadeSafe, QString());
        row(QStringLiteral("qproperty-%1 of a pipe").arg(QLatin1String(p)),
            QStringLiteral("QLabel { qproperty-%1: url(%2); }").arg(QLatin1String(p), pipe), LeftOut,
            QStringLiteral("not a regular file"));
        row(QStringLiteral("qproperty-%1 of a name in quotes").arg(QLatin1String(p)),
            QStringLiteral("QLabel { qproperty-%1: \"%2\"; }").arg(QLatin1String(p), pipe), LeftOut,
            QStringLiteral("picture without an image"));
    }
    // Properties of sizes, numbers and layout: kept.
    for (const char *p : {"iconSize: 20px 20px", "alignment: AlignCenter", "flat: true", "wordWrap: true",
                          "minimumSize: 10px 10px", "toolButtonStyle: ToolButtonTextOnly"})
        row(QStringLiteral("qproperty-%1").arg(QLatin1String(p)), QStringLiteral("QToolButton { qproperty-%1; }").arg(QLatin1String(p)),
            Kept, QString());

    // Every property that takes an image, the style hints' icons among them.
    for (const char *p : {"image", "border-image", "background-image", "background", "icon", "titlebar-close-icon",
                          "titlebar-normal-icon", "dialog-ok-icon", "messagebox-warning-icon", "lineedit-clear-button-icon",
                          "dock-widget-close-icon", "filedialog-new-directory-icon", "-qt-background-role"}) {
        row(QStringLiteral("%1 of an image").arg(QLatin1String(p)),
            QStringLiteral("QWidget { %1: url(%2); }").arg(QLatin1String(p), m_red), MadeSafe, QString());
        row(QStringLiteral("%1 of a pipe").arg(QLatin1String(p)),
            QStringLiteral("QWidget { %1: url(%2); }").arg(QLatin1String(p), pipe), LeftOut,
            QStringLiteral("not a regular file"));
    }
    row(QStringLiteral("icon of an image and a pipe"),
        QStringLiteral("QPushButton { icon: url(%1) disabled, url(%2) active; }").arg(m_red, pipe), LeftOut,
        QStringLiteral("not a regular file"));
    // Names that are no file to read.
    row(QStringLiteral("an empty url()"), QStringLiteral("QLabel { image: url(); }"), LeftOut, QStringLiteral("names no image"));
    row(QStringLiteral("an empty url(\"\")"), QStringLiteral("QLabel { image: url(\"\"); }"), LeftOut,
        QStringLiteral("names no image"));
    row(QStringLiteral("a file:// URL"), QStringLiteral("QLabel { image: url(file://%1); }").arg(pipe), LeftOut,
        QStringLiteral("is a URL"));
    row(QStringLiteral("an http URL"), QStringLiteral("QLabel { image: url(http://example.invalid/a.png); }"), LeftOut,
        QStringLiteral("is a URL"));
    row(QStringLiteral("a missing file"), QStringLiteral("QLabel { image: url(%1); }").arg(m_dir.filePath(QStringLiteral("gone.png"))),
        LeftOut, QStringLiteral("does not exist"));

    // Rules that would read another file, or are of no use.
    row(QStringLiteral("@import url()"), QStringLiteral("@import url(%1);\nQLabel { color: red; }").arg(pipe), LeftOut,
        QStringLiteral("imports"));
    row(QStringLiteral("@import of a name in quotes"), QStringLiteral("@import \"%1\";").arg(pipe), LeftOut, QStringLiteral("imports"));
    row(QStringLiteral("@font-face"), QStringLiteral("@font-face { font-family: x; src: url(%1); }").arg(pipe), LeftOut,
        QStringLiteral("does not use"));
    row(QStringLiteral("@page"), QStringLiteral("@page { qproperty-text: %1; }").arg(markup), LeftOut, QStringLiteral("does not use"));
    row(QStringLiteral("url() in a selector"), QStringLiteral("QLabel[x=url(%1)] { color: red; }").arg(pipe), LeftOut,
        QStringLiteral("selector"));

    // Plain declarations: kept as written.
    row(QStringLiteral("colour, font and size"), QStringLiteral("QLabel { color: #334455; font: bold 12px; min-width: 10px; }"),
        Kept, QString());
    row(QStringLiteral("a gradient"),
        QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 red, stop:1 blue); }"), Kept,
        QString());
    row(QStringLiteral("@media with a plain rule"), QStringLiteral("@media screen { QLabel { color: red; } }"), Kept, QString());
    row(QStringLiteral("a font named like a property in quotes"),
        QStringLiteral("QLabel { font-family: \"Sans\"; }"), Kept, QString());
}

// Each declaration kind as the table says: kept as written, made safe (its
// images copied), or left out and told once, with the sheet's other
// declarations kept.
void TestStyleSheetImages::declarations()
{
    QFETCH(QString, sheet);
    QFETCH(int, outcome);
    QFETCH(QString, told);
    const QString other = QStringLiteral("QFrame { color: #123456; }\n");
    const SafeStyleSheet safe = makeStyleSheetSafe(other + sheet, QStringLiteral("sheet.qss"));
    QString refusals;
    for (const UnreadableFile &f : safe.refused)
        refusals += f.file + QLatin1Char(' ') + f.reason + QLatin1Char('\n');
    // Never the pipe, never an unread or empty name, never a property that
    // may take text, in what Qt reads.
    QVERIFY2(!safe.text.contains(m_pipe), qPrintable(safe.text));
    QVERIFY2(!safe.text.contains(QLatin1String("<img")), qPrintable(safe.text));
    bool allPlain = false;
    for (const QString &name : urlNames(safe.text, &allPlain))
        QVERIFY2(!name.isEmpty() && (name.startsWith(QLatin1Char(':')) || QFileInfo(name).isFile()), qPrintable(safe.text));
    QVERIFY2(safe.text.contains(other.trimmed()), qPrintable(safe.text + "\n" + refusals));
    switch (Outcome(outcome)) {
    case Kept:
        QVERIFY2(safe.refused.empty(), qPrintable(refusals));
        QCOMPARE(safe.text, other + sheet);
        break;
    case MadeSafe: {
        QVERIFY2(safe.refused.empty(), qPrintable(refusals));
        QVERIFY2(!safe.text.contains(m_red), qPrintable(safe.text));
        const QStringList names = urlNames(safe.text, &allPlain);
        QCOMPARE(names.size(), 1);
        QVERIFY(QFileInfo(names.first()).isFile());
        // The declaration itself is there, with its copy.
        QVERIFY2(safe.text.contains(sheet.section(QLatin1Char('{'), 1).section(QLatin1Char(':'), 0, 0).trimmed()),
                 qPrintable(safe.text));
        break;
    }
    case LeftOut:
        QCOMPARE(safe.refused.size(), size_t(1));
        QVERIFY2(safe.refused.front().reason.contains(told), qPrintable(refusals));
        // Named as given: the declaration or the image.
        QVERIFY2(refusals.contains(m_pipe) || refusals.contains(QLatin1String("url(")) || refusals.contains(QLatin1String("qproperty"), Qt::CaseInsensitive)
                     || refusals.contains(QLatin1String("\\71")) || refusals.contains(QLatin1String("@")) || refusals.contains(QLatin1String(".png")),
                 qPrintable(refusals));
        break;
    case Dropped:
        QVERIFY2(safe.refused.empty(), qPrintable(refusals));
        break;
    }
}

// The sheet's built-in images stay as they are; a sheet without images
// comes back as written, but for its comments.
void TestStyleSheetImages::builtInStays()
{
    const QString sheet = QStringLiteral(
        "QTreeView::branch:closed { image: url(\":/iconsStyleSheet/icons stylesheet/stylesheet-branch-closed.png\"); }\n"
        "QLabel { color: red; /* no image */ }\n");
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, QStringLiteral("sheet.qss"));
    QCOMPARE(safe.text, QString(sheet).replace(QStringLiteral("/* no image */"), QStringLiteral(" ")));
    QVERIFY(safe.refused.empty());
    // The bundled sheet is used whole.
    QFile bundled(QStringLiteral(":/user/stylesheet.qss"));
    QVERIFY(bundled.open(QIODevice::ReadOnly));
    const SafeStyleSheet own = makeStyleSheetSafe(QString::fromUtf8(bundled.readAll()), bundled.fileName());
    QVERIFY(own.refused.empty());
    QVERIFY(own.text.contains(QLatin1String("stylesheet-branch-open.png")));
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

void TestStyleSheetImages::relativeBesideTheSheet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("beside"); // an image of that name is beside the sheet
    QTest::newRow("beside the sheet") << "tile.png" << true;
    QTest::newRow("in a folder beside the sheet") << "images/tile.png" << true;
    QTest::newRow("through ..") << "../sheets/tile.png" << true;
    QTest::newRow("not there") << "gone.png" << false;
}

// A relative name is taken beside the sheet, not from the working folder
// (which holds an image of that name too); one that is not there is told
// with its path beside the sheet.
void TestStyleSheetImages::relativeBesideTheSheet()
{
    QFETCH(QString, name);
    QFETCH(bool, beside);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheets = dir.filePath(QStringLiteral("sheets"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(sheets + QStringLiteral("/images")) && QDir().mkpath(work + QStringLiteral("/images")));
    for (const QString &f : {QStringLiteral("tile.png"), QStringLiteral("images/tile.png"), QStringLiteral("gone.png")}) {
        QFile inWork(work + QLatin1Char('/') + f);
        QVERIFY(inWork.open(QIODevice::WriteOnly));
        inWork.write(pngOf(Qt::blue));
    }
    for (const QString &f : {QStringLiteral("tile.png"), QStringLiteral("images/tile.png")}) {
        QFile inSheets(sheets + QLatin1Char('/') + f);
        QVERIFY(inSheets.open(QIODevice::WriteOnly));
        inSheets.write(pngOf(Qt::green));
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    const SafeStyleSheet safe = makeStyleSheetSafe(QStringLiteral("QLabel { border-image: url(%1) 0 0 0 0 stretch; }").arg(name),
                                                   sheets + QStringLiteral("/look.qss"));
    QDir::setCurrent(before);
    bool allPlain = false;
    const QStringList names = urlNames(safe.text, &allPlain);
    if (!beside) {
        QCOMPARE(names, QStringList());
        QCOMPARE(safe.refused.size(), size_t(1));
        QCOMPARE(safe.refused.front().file, sheets + QStringLiteral("/gone.png"));
        QVERIFY2(safe.refused.front().reason.contains(QLatin1String("does not exist")), qPrintable(safe.refused.front().reason));
        return;
    }
    QVERIFY(safe.refused.empty());
    QCOMPARE(names.size(), 1);
    QLabel label;
    label.resize(40, 40);
    label.setStyleSheet(safe.text);
    QCOMPARE(QColor(label.grab().toImage().pixel(20, 20)), QColor(Qt::green));
}

// One image named twice is read and told once.
void TestStyleSheetImages::sameImageOnce()
{
    const SafeStyleSheet safe = makeStyleSheetSafe(
        QStringLiteral("QLabel { image: url(%1); } QPushButton { image: url(\"%1\"); }").arg(m_pipe), QString());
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

void TestStyleSheetImages::picturesDecodedOnce_data()
{
    QTest::addColumn<QString>("sheet"); // %1, %2: the pictures
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QByteArray>("format");
    const QSize wall(2560, 1440);
    QTest::newRow("a 2560 x 1440 JPEG behind every widget")
        << "QWidget { background-image: url(%1); }" << QList<QSize>{wall} << QByteArray("jpeg");
    QTest::newRow("a 2560 x 1440 PNG as the border image of every label")
        << "QLabel { border-image: url(%1) 0 0 0 0 stretch; }" << QList<QSize>{wall} << QByteArray("png");
    QTest::newRow("a 2560 x 1440 JPEG in the background of every button")
        << "QPushButton { background: white url(%1) no-repeat; }" << QList<QSize>{wall} << QByteArray("jpeg");
    QTest::newRow("a 2560 x 1440 and a 3000 x 2000 JPEG, the first named twice")
        << "QLabel { background-image: url(%1); } QPushButton { background-image: url(%2); }\n"
           "QPushButton:hover { background-image: url(%1); }"
        << QList<QSize>{wall, QSize(3000, 2000)} << QByteArray("jpeg");
}

// A picture a sheet names is decoded once however many widgets its rules
// style: Qt keeps it in its pixmap cache, which has room for the sheet's
// pictures; a picture past the room would be decoded for every widget.
void TestStyleSheetImages::picturesDecodedOnce()
{
    QFETCH(QString, sheet);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (int i = 0; i < sizes.size(); ++i) {
        files << dir.filePath(QStringLiteral("wall%1.%2").arg(i).arg(QString::fromLatin1(format)));
        QFile out(files.last());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Each row's pictures their own: no copy is in the cache before.
        out.write(gradientPicture(sizes[i].width(), sizes[i].height(), format, QColor(QTest::currentDataTag()[2] * 2 % 256, 20, 90 + 40 * i)));
    }
    QString named = sheet;
    for (const QString &file : files)
        named = named.arg(file);
    QPixmapCache::clear();
    const QString safe = styleSheetWithSafeImages(named, dir.filePath(QStringLiteral("look.qss")));
    const QStringList copies = copiesNamed(safe);
    QCOMPARE(copies.size(), files.size());
    std::vector<std::unique_ptr<OpenCounter>> opens;
    for (const QString &copy : copies) {
        opens.push_back(std::make_unique<OpenCounter>(copy));
        QVERIFY(opens.back()->isValid());
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (int i = 0; i < 30; ++i) {
        layout->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
        layout->addWidget(new QPushButton(QStringLiteral("button %1").arg(i)));
    }
    qApp->setStyleSheet(safe);
    window.show();
    window.grab();
    qApp->setStyleSheet(QString());
    for (int i = 0; i < copies.size(); ++i)
        QVERIFY2(opens[size_t(i)]->count() == 1,
                 qPrintable(QStringLiteral("%1 x %2 decoded %3 times")
                                .arg(sizes[i].width())
                                .arg(sizes[i].height())
                                .arg(opens[size_t(i)]->count())));
}

void TestStyleSheetImages::picturesBoundTogether_data()
{
    QTest::addColumn<QString>("sheet"); // %1 ... %3: the pictures, %4 a built-in one
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<QList<int>>("leftOut"); // the pictures told
    const QString builtIn = QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/actions/search.png");
    QTest::newRow("one picture") << "QLabel { background-image: url(%1); }" << QList<QSize>{QSize(2560, 1440)}
                                 << qint64(2560) * 1440 * 4 << QList<int>();
    QTest::newRow("one picture named three times")
        << "QLabel { background-image: url(%1); } QPushButton { border-image: url(%1) 0 0 0 0 stretch; }"
           " QWidget { background: url('%1'); }"
        << QList<QSize>{QSize(100, 50)} << qint64(100) * 50 * 4 << QList<int>();
    QTest::newRow("two pictures and a built-in one")
        << "QLabel { background-image: url(%1); } QPushButton { background-image: url(%2); } QMenu { image: url(%4); }"
        << QList<QSize>{QSize(100, 50), QSize(30, 20)} << qint64(100 * 50 + 30 * 20) * 4 << QList<int>();
    QTest::newRow("three pictures, the second past the bound with the first")
        << "QLabel { background-image: url(%1); } QPushButton { background-image: url(%2); } QMenu { background-image: url(%3); }"
        << QList<QSize>{QSize(6000, 6000), QSize(6000, 6000), QSize(40, 40)} << qint64(6000 * 6000 + 40 * 40) * 4
        << QList<int>{1};
    // An icon's pictures are all decoded by Qt's icon engine: counted
    // together, not by the largest.  A negative width names an icon of
    // three pictures of that size.
    QTest::newRow("an icon of three pictures counted whole")
        << "QLabel { background-image: url(%1); } QToolButton { qproperty-icon: url(%2); }"
        << QList<QSize>{QSize(100, 50), QSize(-64, 64)} << qint64(100 * 50 + 3 * 64 * 64) * 4 << QList<int>();
    QTest::newRow("an icon past the bound with the picture before it")
        << "QLabel { background-image: url(%1); } QToolButton { qproperty-icon: url(%2); }"
        << QList<QSize>{QSize(6000, 6000), QSize(-4096, 4096)} << qint64(6000 * 6000) * 4 << QList<int>{1};
}

// The pictures of a sheet are counted once each, and together held to the
// bound of one picture: one that would pass it is left out and told, so the
// cache sized for them stays within the bound.
void TestStyleSheetImages::picturesBoundTogether()
{
    QFETCH(QString, sheet);
    QFETCH(QList<QSize>, sizes);
    QFETCH(qint64, pictureBytes);
    QFETCH(QList<int>, leftOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (int i = 0; i < sizes.size(); ++i) {
        const bool icon = sizes[i].width() < 0;
        files << dir.filePath(QStringLiteral("picture%1.%2").arg(i).arg(icon ? QStringLiteral("ico") : QStringLiteral("jpg")));
        QFile out(files.last());
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (icon) {
            const int side = -sizes[i].width();
            std::vector<QByteArray> inside;
            for (int k = 0; k < 3; ++k)
                inside.push_back(gradientPicture(side, sizes[i].height(), "png", QColor(40 * k, 80, 40)));
            out.write(iconHoldingAll(inside));
        } else {
            out.write(gradientPicture(sizes[i].width(), sizes[i].height(), "jpeg", QColor(10 * i, 80, 40)));
        }
    }
    QString named = sheet;
    for (int i = 0; i < 3; ++i)
        named.replace(QStringLiteral("%%1").arg(i + 1), files.value(i));
    named.replace(QStringLiteral("%4"), QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/actions/search.png"));
    const SafeStyleSheet safe = makeStyleSheetSafe(named, dir.filePath(QStringLiteral("look.qss")));
    QCOMPARE(safe.pictureBytes, pictureBytes);
    QVERIFY(safe.pictureBytes <= maxPictureBytes);
    QStringList told;
    for (const UnreadableFile &f : safe.refused)
        told << f.file + QLatin1Char(' ') + f.reason;
    QCOMPARE(told.size(), leftOut.size());
    for (int i = 0; i < leftOut.size(); ++i) {
        const QSize leftSize = sizes[leftOut[i]];
        const QString what = leftSize.width() < 0
                                 ? QStringLiteral(" holds 3 pictures of up to %1 x %2 pixels").arg(-leftSize.width()).arg(leftSize.height())
                                 : QStringLiteral(" is %1 x %2 pixels").arg(leftSize.width()).arg(leftSize.height());
        QVERIFY2(told[i].startsWith(files[leftOut[i]] + what)
                     && told[i].contains(QStringLiteral("256 MiB")) && told[i].contains(QStringLiteral("left out")),
                 qPrintable(told[i]));
        QVERIFY2(!safe.text.contains(QFileInfo(files[leftOut[i]]).fileName()), qPrintable(safe.text));
    }
    QCOMPARE(copiesNamed(safe.text).size() - (named.contains(QLatin1Char(':')) && sheet.contains(QStringLiteral("%4")) ? 1 : 0),
             sizes.size() - leftOut.size());
}

namespace {

// A declaration that names a picture, and how Qt decodes it: a pixmap kept
// in its pixmap cache (once for all that name the file), or an icon of the
// declaration's own.
struct PictureDeclaration
{
    const char *name;
    const char *rule; // %1: the url(), %2: the object name of the widgets it styles
    bool cached;
};

const std::vector<PictureDeclaration> &pictureDeclarations()
{
    static const std::vector<PictureDeclaration> kinds{
        {"image", "QLabel#%2 { image: %1; }", false},
        {"background-image", "QLabel#%2 { background-image: %1; }", true},
        {"background", "QPushButton#%2 { background: white %1 no-repeat; }", true},
        {"border-image", "QPushButton#%2 { border-image: %1 0 0 0 0 stretch; }", true},
        {"icon", "QPushButton#%2 { icon: %1; }", false},
        {"qproperty-icon", "QPushButton#%2 { qproperty-icon: %1; }", false},
        {"qproperty-pixmap", "QLabel#%2 { qproperty-pixmap: %1; }", true},
    };
    return kinds;
}

// A picture of noise, which no compression makes small: a megabyte of PNG,
// so that its decoding and the reading of its header differ (DecodeCounter).
QByteArray noisePicture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int i = 0; i < width; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            line[i] = 0xff000000u | (x & 0xffffffu);
        }
    }
    return encodedPicture(image, "png");
}

} // namespace

void TestStyleSheetImages::decodingsPerUse_data()
{
    QTest::addColumn<QStringList>("rules"); // each with %1, the picture's url()
    QTest::addColumn<int>("decodings");
    const auto &kinds = pictureDeclarations();
    auto decodings = [](const std::vector<const PictureDeclaration *> &uses) {
        int icons = 0;
        bool cached = false;
        for (const PictureDeclaration *d : uses) {
            icons += d->cached ? 0 : 1;
            cached = cached || d->cached;
        }
        return icons + (cached ? 1 : 0);
    };
    auto rule = [](const PictureDeclaration &d, const char *widgets) {
        return QString::fromLatin1(d.rule).arg(QStringLiteral("%1"), QLatin1String(widgets));
    };
    for (const PictureDeclaration &d : kinds) {
        QTest::addRow("%s", d.name) << QStringList{rule(d, "a")} << decodings({&d});
        QTest::addRow("%s in two rules", d.name) << QStringList{rule(d, "a"), rule(d, "b")} << decodings({&d, &d});
    }
    for (size_t i = 0; i < kinds.size(); ++i)
        for (size_t j = i + 1; j < kinds.size(); ++j)
            QTest::addRow("%s and %s", kinds[i].name, kinds[j].name)
                << QStringList{rule(kinds[i], "a"), rule(kinds[j], "b")} << decodings({&kinds[i], &kinds[j]});
}

// What the sheet counts of its pictures is what Qt decodes of them as it
// styles the widgets: a background, border image or pixmap once however
// often it is named, an image's or icon's picture once for every
// declaration that names it.
void TestStyleSheetImages::decodingsPerUse()
{
    QFETCH(QStringList, rules);
    QFETCH(int, decodings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QSize size(700, 500);
    const QString file = dir.filePath(QStringLiteral("noise.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Each row's picture its own: no copy of it is in the cache before.
    out.write(noisePicture(size.width(), size.height(), qHash(QString::fromLatin1(QTest::currentDataTag()))));
    out.close();
    const QString sheet = rules.join(QLatin1Char('\n')).arg(QStringLiteral("url(%1)").arg(file));
    QPixmapCache::clear();
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, dir.filePath(QStringLiteral("look.qss")));
    QVERIFY2(safe.refused.empty(), qPrintable(safe.refused.empty() ? QString() : safe.refused.front().reason));
    sizePixmapCacheFor(safe.cacheBytes);
    const QStringList copies = copiesNamed(safe.text);
    QCOMPARE(copies.size(), 1);
    DecodeCounter counter(copies.first());
    QVERIFY(counter.isValid());
    // The counter tells a decoding from a reading of the size.
    QCOMPARE(QImageReader(copies.first()).size(), size);
    QCOMPARE(counter.decodings(), 0);

    QWidget window;
    for (const char *name : {"a", "b"}) {
        auto *label = new QLabel(QStringLiteral("label"), &window);
        label->setObjectName(QLatin1String(name));
        auto *button = new QPushButton(QStringLiteral("button"), &window);
        button->setObjectName(QLatin1String(name));
    }
    int y = 0;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        w->setGeometry(0, y, 120, 40);
        y += 40;
    }
    window.resize(120, y);
    qApp->setStyleSheet(safe.text);
    window.show();
    window.grab();
    const int decoded = counter.decodings();
    qApp->setStyleSheet(QString());
    QCOMPARE(decoded, decodings);
    QCOMPARE(safe.pictureBytes, qint64(decodings) * size.width() * size.height() * 4);
}

// An image named by several declarations is decoded for each: the
// declarations that would pass the bound together are left out, the picture
// told once, the others kept.
void TestStyleSheetImages::iconUsesBoundTogether()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("large.png"));
    // 6000 x 4000 pixels: 91.6 MiB decoded, two fit in the bound, not three.
    QVERIFY(writeFile(file, pngClaiming(6000, 4000)));
    const QString sheet = QStringLiteral("QLabel { image: url(%1); }\nQPushButton { image: url(%1); }\n"
                                         "QToolButton { image: url(%1); }\nQMenu { image: url(%1); }\n"
                                         "QFrame { background-image: url(%1); }\n")
                              .arg(file);
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, dir.filePath(QStringLiteral("look.qss")));
    const qint64 one = qint64(6000) * 4000 * 4;
    QCOMPARE(safe.pictureBytes, 2 * one);
    QVERIFY(safe.pictureBytes <= maxPictureBytes);
    QCOMPARE(safe.refused.size(), size_t(1));
    QCOMPARE(safe.refused.front().file, file);
    QVERIFY2(safe.refused.front().reason.contains(QStringLiteral("256 MiB")), qPrintable(safe.refused.front().reason));
    QCOMPARE(safe.text.count(QStringLiteral("image: url(")), 2);
    for (const char *kept : {"QLabel", "QPushButton"})
        QVERIFY2(safe.text.contains(QStringLiteral("%1 { image: url(\"").arg(QLatin1String(kept))), qPrintable(safe.text));
}

// The copies a viewer that was killed left behind go at the next start: only
// folders of copies of processes that are gone, and in them only the copies.
void TestStyleSheetImages::leftOverCopiesRemoved()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // A process that has ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    const QString gone = QString::number(child);
    const QString copy = QStringLiteral("0123456789abcdef0123456789abcdef01234567.png");
    struct Folder
    {
        QString name;
        QStringList files;
        bool removed;
        QStringList left; // files that stay
    };
    const std::vector<Folder> folders{
        {QStringLiteral("tarvo-sheet-%1-aB3dE6").arg(gone), {copy, QStringLiteral("89abcdef0123456789abcdef0123456789abcdef")}, true, {}},
        {QStringLiteral("tarvo-sheet-%1-zzzzzz").arg(gone), {copy, QStringLiteral("notes.txt")}, false, {QStringLiteral("notes.txt")}},
        {QStringLiteral("tarvo-sheet-%1-yyyyyy").arg(QCoreApplication::applicationPid()), {copy}, false, {copy}},
        {QStringLiteral("tarvo-sheet-%1-xxxxxx").arg(::getppid()), {copy}, false, {copy}},
        {QStringLiteral("tarvo-sheet-%1").arg(gone), {copy}, false, {copy}},
        {QStringLiteral("other-%1-wwwwww").arg(gone), {copy}, false, {copy}},
    };
    for (const Folder &f : folders) {
        QVERIFY(QDir(temp.path()).mkpath(f.name));
        for (const QString &file : f.files) {
            QFile out(temp.filePath(f.name + QLatin1Char('/') + file));
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
    }
    // A link in the place of a folder, to a folder of someone else's files.
    const QString linked = QStringLiteral("tarvo-sheet-%1-vvvvvv").arg(gone);
    QVERIFY(QFile::link(temp.filePath(folders[5].name), temp.filePath(linked)));

    const QStringList removed = removeLeftOverStyleSheetCopies(temp.path());
    QCOMPARE(removed, QStringList{temp.filePath(folders[0].name)});
    for (const Folder &f : folders) {
        QCOMPARE(QFileInfo(temp.filePath(f.name)).isDir(), !f.removed);
        if (!f.removed)
            QCOMPARE(QDir(temp.filePath(f.name)).entryList(QDir::Files), f.left);
    }
    QVERIFY(QFileInfo(temp.filePath(linked)).isSymLink());
}

QTEST_MAIN(TestStyleSheetImages)
#include "tst_stylesheetimages.moc"
