// What a style sheet's picture costs as Qt styles the widgets with it: for
// each way of naming one 6000 x 4000 JPEG (an image, a background, both, the
// image in several rules ...) a child process makes the sheet safe, applies
// it to a window of labels and buttons of several sizes (offscreen) and
// paints it; it prints the decodings of the picture (reads of the whole
// file, not of its header), what the sheet counted of its pictures, and the
// process's peak and kept resident memory above what it held before the
// sheet was set.
//
//   tarvo_sheetpictures                  every case, one line each
//   tarvo_sheetpictures CASE PICTURE     one case (what the table runs)

#include "services/stylesheetimages.h"

#include "../tests/common/opencounter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

namespace {

const std::map<QString, QString> &cases()
{
    static const std::map<QString, QString> sheets{
        {QStringLiteral("1 image"), QStringLiteral("QLabel { image: %1; }")},
        {QStringLiteral("2 background-image"), QStringLiteral("QWidget { background-image: %1; }")},
        {QStringLiteral("3 border-image"), QStringLiteral("QPushButton { border-image: %1 0 0 0 0 stretch; }")},
        {QStringLiteral("4 image and background-image"),
         QStringLiteral("QLabel { image: %1; } QWidget { background-image: %1; }")},
        {QStringLiteral("5 image in three rules"),
         QStringLiteral("QLabel { image: %1; } QLabel:hover { image: %1; } QPushButton { image: %1; }")},
        {QStringLiteral("6 qproperty-icon"), QStringLiteral("QPushButton { qproperty-icon: %1; }")},
    };
    return sheets;
}

qint64 statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int runCase(const QString &name, const QString &picture)
{
    QTemporaryDir dir;
    const SafeStyleSheet safe =
        makeStyleSheetSafe(cases().at(name).arg(QStringLiteral("url(%1)").arg(picture)), dir.filePath(QStringLiteral("b.qss")));
    QString copy = safe.text.section(QStringLiteral("url(\""), 1, 1).section(QLatin1Char('"'), 0, 0);
    DecodeCounter counter(copy);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (int i = 0; i < 8; ++i) {
        auto *label = new QLabel(QStringLiteral("label %1").arg(i));
        label->setMinimumSize(100 + 40 * i, 30 + 10 * i);
        layout->addWidget(label);
        layout->addWidget(new QPushButton(QStringLiteral("button %1").arg(i)));
    }
    window.resize(900, 900);
    const qint64 before = statusKiB("VmRSS:");
    sizePixmapCacheFor(safe.cacheBytes);
    qApp->setStyleSheet(safe.text);
    window.show();
    window.grab();
    for (int w = 700; w <= 1000; w += 100) {
        window.resize(w, w);
        window.grab();
    }
    std::printf("%-32s decodings %d  counted %4lld MiB  told %zu  peak %5lld MiB  kept %5lld MiB\n", qPrintable(name),
                counter.decodings(), safe.pictureBytes >> 20, safe.refused.size(),
                (statusKiB("VmHWM:") - before) >> 10, (statusKiB("VmRSS:") - before) >> 10);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2)
        return runCase(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("wall.jpg"));
    {
        // Large in bytes too, so that a decoding reads it in many pieces.
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / 6000, y * 255 / 4000, (x ^ y) & 255));
        if (!image.save(picture, "JPEG", 95))
            return 2;
    }
    for (const auto &c : cases()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {c.first, picture});
        child.waitForFinished(-1);
    }
    return 0;
}
