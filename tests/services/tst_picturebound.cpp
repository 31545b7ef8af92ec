// The bound of pictures decoded from files: a picture's size is read from
// the header of what is really decoded, its format from its content, and a
// picture past the bound is refused with its size before it is decoded, in
// every container it comes in; what an SVG drawing names is never opened,
// and told; every format whose size is read decodes as before, every other
// is refused by its format.

#include "services/fileaccess.h"
#include "services/picturebound.h"

#include "fakepictures.h"
#include "testfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray svg(const QByteArray &size, const QByteArray &inside = QByteArray())
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + size
           + "><rect width=\"10\" height=\"10\" fill=\"red\"/>" + inside + "</svg>";
}

const QByteArray kDataPng = "data:image/png;base64," + encodedPicture(QImage(2, 2, QImage::Format_ARGB32), "png").toBase64();

} // namespace

class TestPictureBound : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void claimedSizeRefusedBeforeDecoding_data();
    void claimedSizeRefusedBeforeDecoding();
    void everyFormatTakenHasAClaimingRow();
    void refuses_data();
    void refuses();
    void refusalIsNoted();
    void jpegScansBounded_data();
    void jpegScansBounded();
    void svgNamingFilesIsToldNotOpened_data();
    void svgNamingFilesIsToldNotOpened();
    void drawnSize_data();
    void drawnSize();
};

// The formats whose size is read from the header of what is decoded; any
// other is refused by its format.
const QList<QByteArray> kSizedFormats{"png", "jpeg", "jpg", "gif", "bmp", "ico", "cur", "pbm", "pgm", "ppm", "svg",
                                      "tif", "tiff"};

// Every format the viewer writes, read back through the bound: decoded as
// before, or refused by its format when its size cannot be read before it is
// decoded.
void TestPictureBound::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QImage image(12, 7, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        if (!readable.contains(format))
            continue;
        const QByteArray bytes = encodedPicture(image, format);
        if (bytes.isEmpty())
            continue;
        QTest::addRow("%s", format.constData()) << bytes << QStringLiteral("picture.") + QString::fromLatin1(format)
                                                << (kSizedFormats.contains(format) ? QSize(12, 7) : QSize());
        // The name does not count: the content tells the format.
        QTest::addRow("%s named .png", format.constData())
            << bytes << QStringLiteral("picture.png") << (kSizedFormats.contains(format) ? QSize(12, 7) : QSize());
    }
    QTest::addRow("gif") << gifClaiming(1, 1, 1, 1) << QStringLiteral("one.gif") << QSize(1, 1);
    // The reader cuts a frame to the screen: what is decoded is the screen.
    QTest::addRow("gif frame past its screen") << gifClaiming(3, 2, 20000, 20000) << QStringLiteral("cut.gif")
                                               << QSize(3, 2);
    QTest::addRow("svg") << svg("width=\"40\" height=\"30\"") << QStringLiteral("d.svg") << QSize(40, 30);
    QTest::addRow("svg with an embedded image")
        << svg("width=\"40\" height=\"30\"", "<image width=\"2\" height=\"2\" xlink:href=\"" + kDataPng + "\"/>")
        << QStringLiteral("d.svg") << QSize(40, 30);
    // The TIFF reader takes the first size its directory lists.
    QTest::addRow("tiff listing its size twice, the first as decoded")
        << tiffListing({{16, 16}, {20000, 20000}}, QByteArray(16 * 16, '\x80')) << QStringLiteral("twice.tif")
        << QSize(16, 16);
    // An icon of pictures within the bound together: its first is decoded.
    QTest::addRow("ico of two pictures") << iconHoldingAll({pngOf(Qt::blue, 8), pngOf(Qt::red, 4)})
                                         << QStringLiteral("two.ico") << QSize(8, 8);
    QTest::addRow("png at the bound of a side") << encodedPicture(QImage(maxPictureSide, 1, QImage::Format_ARGB32), "png")
                                                << QStringLiteral("side.png") << QSize(maxPictureSide, 1);
}

void TestPictureBound::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImage image;
    FileCheck why;
    // A format whose size is not read before decoding is refused: nothing
    // would bound it.
    if (!size.isValid()) {
        QVERIFY(!decodePicture(bytes, path, image, &why));
        QVERIFY2(why.words.contains(QLatin1String("whose size cannot be read before it is decoded")),
                 qPrintable(why.words));
        return;
    }
    QVERIFY2(decodePicture(bytes, path, image, &why), qPrintable(why.words));
    QCOMPARE(image.size(), size);
}

// Every container, claiming a size past the bound in its header or holding
// a picture past it behind a directory that claims less, under its own name
// and under another: refused with the size that would be decoded, told for
// its file, never decoded (a decoding of these few bytes would fail, and say
// so instead).
void TestPictureBound::claimedSizeRefusedBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("claimed");
    for (const ClaimingPicture &p : claimingPictures()) {
        QVERIFY2(!p.bytes.isEmpty(), p.name);
        QTest::addRow("%s", p.name) << p.bytes << QStringLiteral("/ws/picture.") + QLatin1String(p.format)
                                    << p.claimed;
        QTest::addRow("%s named .png", p.name) << p.bytes << QStringLiteral("/ws/picture.png") << p.claimed;
    }
}

void TestPictureBound::claimedSizeRefusedBeforeDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QString, claimed);
    UnreadableFilesRecorder recorder;
    QImage image;
    FileCheck why;
    QVERIFY(!decodePicture(bytes, path, image, &why));
    QVERIFY(image.isNull());
    QCOMPARE(int(why.kind), int(FileCheck::TooLarge));
    QVERIFY2(why.words.startsWith(QStringLiteral("is too large to be drawn: ") + claimed), qPrintable(why.words));
    const std::vector<UnreadableFile> noted = recorder.files();
    QCOMPARE(noted.size(), size_t(1));
    QCOMPARE(noted.front().file, path);
    QCOMPARE(noted.front().reason, why.words);
}

// Every format the picture readers take and the bound lets through has its
// row of pictures claiming too much above: a new reader is not let through
// unwatched.
void TestPictureBound::everyFormatTakenHasAClaimingRow()
{
    QStringList covered;
    for (const ClaimingPicture &p : claimingPictures())
        covered << QLatin1String(p.format);
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QByteArray bytes = encodedPicture(image, format);
        if (bytes.isEmpty())
            continue;
        const PictureExam exam = examinePicture(bytes, QStringLiteral("picture"));
        if (exam.check.readable())
            QVERIFY2(covered.contains(QString::fromLatin1(exam.format)),
                     qPrintable(QStringLiteral("%1 is taken as %2, which no row claims too much in")
                                    .arg(QString::fromLatin1(format), QString::fromLatin1(exam.format))));
    }
}

void TestPictureBound::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("words");
    const auto tooLarge = int(FileCheck::TooLarge);
    const auto malformed = int(FileCheck::Malformed);
    QTest::addRow("png 20000 x 20000") << pngClaiming(20000, 20000) << "big.png" << tooLarge
                                       << "is too large to be drawn: 20000 x 20000 pixels";
    QTest::addRow("png one side too long") << pngClaiming(maxPictureSide + 1, 1) << "long.png" << tooLarge
                                           << QStringLiteral("%1 x 1 pixels").arg(maxPictureSide + 1);
    QTest::addRow("png too many bytes") << pngClaiming(8193, 8192) << "wide.png" << tooLarge << "8193 x 8192 pixels";
    QTest::addRow("png named otherwise") << pngClaiming(20000, 20000) << "big.jpg" << tooLarge << "20000 x 20000";
    QTest::addRow("svg 20000 x 20000") << svg("width=\"20000\" height=\"20000\"") << "big.svg" << tooLarge
                                       << "20000 x 20000 pixels";
    QTest::addRow("svg view box only") << svg("viewBox=\"0 0 30000 10\"") << "box.svg" << tooLarge << "30000 x 10";
    // A drawing's own pixels are decoded with the pictures it holds.
    const QByteArray atBound = "data:image/png;base64," + pngClaiming(8192, 8192).toBase64();
    QTest::addRow("svg at the bound holding a picture at the bound")
        << svg("width=\"8192\" height=\"8192\"", "<image width=\"2\" height=\"2\" xlink:href=\"" + atBound + "\"/>")
        << "held.svg" << tooLarge << "is too large to be drawn with the pictures it holds: 8192 x 8192 pixels";
    // A JPEG may leave its height to a marker after its first scan, which
    // the reader does not take: its size is not known before it is decoded.
    QTest::addRow("jpeg of height 0") << jpegClaiming(16, 0) << "dnl.jpg" << malformed
                                      << "does not tell its size in pixels before it is decoded";
    QTest::addRow("no picture") << QByteArray("just some text\n") << "text.png" << malformed << "no picture";
    QTest::addRow("cut-off png") << encodedPicture(QImage(30, 30, QImage::Format_ARGB32), "png").left(40) << "cut.png"
                                 << malformed << "";
}

void TestPictureBound::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(QString, words);
    QImage image;
    FileCheck why;
    QVERIFY(!decodePicture(bytes, path, image, &why));
    QVERIFY(image.isNull());
    QCOMPARE(int(why.kind), kind);
    QVERIFY2(why.words.contains(words), qPrintable(why.words));
}

// A picture refused while a workspace is read is listed with its file and
// why, for the warning after the opening; one read from a file likewise.
void TestPictureBound::refusalIsNoted()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.png"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngClaiming(20000, 20000));
    }
    UnreadableFilesRecorder recorder;
    QImage image;
    QByteArray bytes;
    QVERIFY(readWholeFile(file, bytes));
    QVERIFY(!decodePicture(bytes, file, image));
    const std::vector<UnreadableFile> noted = recorder.files();
    QCOMPARE(noted.size(), size_t(1));
    QCOMPARE(noted.front().file, file);
    QVERIFY2(noted.front().reason.startsWith(QLatin1String("is too large to be drawn: 20000 x 20000 pixels")),
             qPrintable(noted.front().reason));
}

namespace {

const QByteArray kSos("\xFF\xDA", 2);

// Where the `k`-th scan of `jpeg` begins (its marker), -1 when it has fewer;
// its coded data has every 0xFF stuffed, as libjpeg writes it.
int scanAt(const QByteArray &jpeg, int k)
{
    int at = -1;
    for (int i = 0; i <= k; ++i)
        if ((at = jpeg.indexOf(kSos, at + 1)) < 0)
            return -1;
    return at;
}

// `bytes` with `inserted` put in at `at` (nothing when `at` is negative).
QByteArray insertedAt(const QByteArray &bytes, int at, const QByteArray &inserted)
{
    return at < 0 ? QByteArray() : bytes.left(at) + inserted + bytes.mid(at);
}

// Where the coded data of the first scan of `jpeg` begins.
int firstCodedData(const QByteArray &jpeg)
{
    const int at = scanAt(jpeg, 0);
    return at < 0 ? -1 : at + 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
}

// A picture whose decoder takes `scans` scans, each shaped as its row says.
struct ScanShape
{
    const char *name;
    std::function<QByteArray(int scans)> make;
    bool decodes; // whether the reader decodes it (else only its scans are counted)
};

std::vector<ScanShape> scanShapes()
{
    const QByteArray colour = progressiveJpeg();
    const QByteArray grey = progressiveJpeg(QSize(16, 16), true);
    const QByteArray restarts = readFile(QStringLiteral(TARVO_TEST_DATA "/pictures/progressive_restarts.jpg"));
    const QByteArray end("\xFF\xD9", 2);
    const auto open = [end](const QByteArray &jpeg) { return jpeg.left(jpeg.size() - end.size()); };
    return {
        {"progressive colour, its last scan repeated", [=](int n) { return withScans(colour, n); }, true},
        {"progressive grey, its last scan repeated", [=](int n) { return withScans(grey, n); }, true},
        // Made by jpegtran -progressive -restart 1B: a restart marker after
        // every block of the scans of one component.
        {"restart markers in the coded data", [=](int n) { return withScans(restarts, n); }, true},
        {"fill bytes before every scan's marker",
         [=](int n) { return withScans(colour, n).replace(kSos, QByteArray("\xFF\xFF\xFF\xDA", 4)); }, true},
        {"a comment holding marker bytes between scans",
         [=](int n) {
             return insertedAt(withScans(colour, n), scanAt(withScans(colour, n), 1),
                               QByteArray("\xFF\xFE\x00\x0A\xFF\xDA\xFF\xD9\xFF\xDA\xFF\xD8", 12));
         },
         true},
        {"bytes between segments, skipped by the decoder",
         [=](int n) { return insertedAt(withScans(colour, n), scanAt(withScans(colour, n), 1), "\x12\x34\x00"); },
         true},
        // The decoder stops at the end of the picture.
        {"another picture of many scans appended after the end",
         [=](int n) { return withScans(colour, n) + jpegOfScans(maxJpegScans * 3); }, true},
        {"a stuffed 0xFF followed by 0xDA in the coded data",
         [=](int n) { return insertedAt(withScans(colour, n), firstCodedData(colour), QByteArray("\xFF\x00\xDA", 3)); },
         false},
        {"a restart marker followed by 0xDA in the coded data",
         [=](int n) { return insertedAt(withScans(colour, n), firstCodedData(colour), QByteArray("\xFF\xD5\xDA", 3)); },
         false},
        {"a segment of a length below 2 between scans",
         [=](int n) {
             return insertedAt(withScans(colour, n), scanAt(withScans(colour, n), 1), QByteArray("\xFF\xFE\x00\x00", 4));
         },
         false},
        {"scans of no coded data",
         [=](int n) {
             const int has = colour.count(kSos);
             const QByteArray last = colour.mid(scanAt(colour, has - 1));
             return open(colour) + last.left(firstCodedData(last)).repeated(n - has) + end;
         },
         false},
        {"cut off in the coded data of its last scan",
         [=](int n) {
             const QByteArray all = withScans(colour, n);
             return all.left(scanAt(all, n - 1) + firstCodedData(all.mid(scanAt(all, n - 1))) + 2);
         },
         false},
        {"cut off in a segment whose length runs past the end",
         [=](int n) { return open(withScans(colour, n)) + QByteArray("\xFF\xFE\xFF\xFF\x00", 5); }, false},
    };
}

} // namespace

// A JPEG is decoded in at most maxJpegScans scans, its decoder going over
// the whole picture at each: its scans are counted as the decoder finds
// them, through every shape of its bytes, neither more (a picture at the
// bound is decoded) nor fewer (one past it is refused with its scans and
// told).
void TestPictureBound::jpegScansBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("decodes");
    for (const ScanShape &shape : scanShapes())
        for (const int scans : {maxJpegScans, maxJpegScans + 1})
            QTest::addRow("%s, %d scans", shape.name, scans) << shape.make(scans) << scans << shape.decodes;
}

void TestPictureBound::jpegScansBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QFETCH(bool, decodes);
    QVERIFY(!bytes.isEmpty());
    const QString path = QStringLiteral("/ws/scans.jpg");
    UnreadableFilesRecorder recorder;
    const PictureExam exam = examinePicture(bytes, path);
    if (scans > maxJpegScans) {
        QCOMPARE(int(exam.check.kind), int(FileCheck::TooLarge));
        QCOMPARE(exam.check.words, QStringLiteral("is too large to be drawn: %1 scans of 16 x 16 pixels, more than %2 "
                                                  "scans")
                                       .arg(scans)
                                       .arg(maxJpegScans));
        const std::vector<UnreadableFile> noted = recorder.files();
        QCOMPARE(noted.size(), size_t(1));
        QCOMPARE(noted.front().file, path);
        QImage image;
        QVERIFY(!decodeExamined(exam, path, image));
        QVERIFY(image.isNull());
        return;
    }
    QVERIFY2(exam.check.readable(), qPrintable(exam.check.words));
    QCOMPARE(exam.scans, scans);
    if (decodes) {
        QImage image;
        FileCheck why;
        QVERIFY2(decodeExamined(exam, path, image, &why), qPrintable(why.words));
        QCOMPARE(image.size(), QSize(16, 16));
    }
}

// Every way of naming a file from an SVG drawing's <image>: what it names is
// never opened (the drawing is made self-contained, or refused when it cannot
// be), and the file is told for the warning after the opening.
void TestPictureBound::svgNamingFilesIsToldNotOpened_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QList<QPair<const char *, QByteArray>> images{
        {"xlink:href", "<image width=\"2\" height=\"2\" xlink:href=\"NAMED\"/>"},
        {"href", "<image width=\"2\" height=\"2\" href=\"NAMED\"/>"},
        {"single quotes", "<image width='2' height='2' xlink:href='NAMED'/>"},
        {"prefixed element", "<svg:image xmlns:svg=\"http://www.w3.org/2000/svg\" xlink:href=\"NAMED\"/>"},
        {"upper case", "<IMAGE XLINK:HREF=\"NAMED\"/>"},
        {"file url", "<image xlink:href=\"file://NAMED\"/>"},
        {"after a >", "<image title=\"a>b\" xlink:href=\"NAMED\"/>"},
        {"data link then a file", "<image xlink:href=\"" + kDataPng + "\"/><image xlink:href=\"NAMED\"/>"},
    };
    for (const auto &i : images)
        QTest::addRow("%s", i.first) << svg("width=\"10\" height=\"10\"", i.second);
}

void TestPictureBound::svgNamingFilesIsToldNotOpened()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The named file is a pipe without a writer: opening it would block.
    const QString named = dir.filePath(QStringLiteral("named.png"));
    QVERIFY(::mkfifo(QFile::encodeName(named).constData(), 0600) == 0);
    bytes.replace("NAMED", QFile::encodeName(named));
    const QString file = dir.filePath(QStringLiteral("i.svg"));
    // A reader of the pipe is seen by a writer that can open it without
    // blocking: the watcher lets such a reader go (it reads an end) and
    // tells the test.
    std::atomic<bool> done{false}, opened{false};
    std::thread watcher([&] {
        const QByteArray name = QFile::encodeName(named);
        while (!done) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            // A watcher that polls, not a wait for an event: the decoding
            // above is never delayed by it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    UnreadableFilesRecorder recorder;
    QImage image;
    FileCheck why;
    const bool decoded = decodePicture(bytes, file, image, &why);
    done = true;
    watcher.join();
    QVERIFY2(!opened, "the file the drawing names was opened");
    if (decoded)
        QCOMPARE(image.size(), QSize(10, 10));
    const std::vector<UnreadableFile> noted = recorder.files();
    QCOMPARE(noted.size(), size_t(1));
    QCOMPARE(noted.front().file, file);
}

void TestPictureBound::drawnSize_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<bool>("clamped");
    QTest::addRow("within") << QSize(200, 100) << QSize(200, 100) << false;
    QTest::addRow("at the bound") << QSize(maxDrawnSide, maxDrawnSide) << QSize(maxDrawnSide, maxDrawnSide) << false;
    QTest::addRow("width past, shape kept") << QSize(20000, 100) << QSize(maxDrawnSide, 20) << true;
    QTest::addRow("height past, shape kept") << QSize(4095, 16384) << QSize(1023, maxDrawnSide) << true;
    QTest::addRow("both past") << QSize(1000000, 20000) << QSize(maxDrawnSide, 81) << true;
    QTest::addRow("a thin side stays a pixel") << QSize(100000, 1) << QSize(maxDrawnSide, 1) << true;
    QTest::addRow("negative counts as 0") << QSize(-5, 10) << QSize(0, 10) << false;
}

void TestPictureBound::drawnSize()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, drawn);
    QFETCH(bool, clamped);
    bool cut = !clamped;
    QCOMPARE(boundedDrawnSize(wanted, &cut), drawn);
    QCOMPARE(cut, clamped);
}

QTEST_MAIN(TestPictureBound)
#include "tst_picturebound.moc"
