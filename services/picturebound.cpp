#include "picturebound.h"

#include "services/svgsafety.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace {

FileCheck refused(FileCheck::Kind kind, const QString &words)
{
    FileCheck c;
    c.kind = kind;
    c.words = words;
    return c;
}

QString mebibytes(qint64 bytes)
{
    return QStringLiteral("%1 MiB").arg(bytes >> 20);
}

// Whether a reader of `format` (empty: the one the content names) knows the
// content of `buffer`; `found` then names the format.  Nothing is decoded.
bool knownFormat(QBuffer &buffer, const QByteArray &format, QByteArray &found)
{
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    if (!reader.canRead())
        return false;
    found = reader.format();
    return true;
}

} // namespace

FileCheck checkPictureSize(const QSize &size)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w < 0 || h < 0)
        return refused(FileCheck::Malformed, QStringLiteral("does not tell its size in pixels"));
    if (w > maxPictureSide || h > maxPictureSide || w * h * 4 > maxPictureBytes)
        return refused(FileCheck::TooLarge,
                       QStringLiteral("is too large to be drawn: %1 x %2 pixels, more than %3 pixels a side "
                                      "or %4 of pixels")
                           .arg(w)
                           .arg(h)
                           .arg(maxPictureSide)
                           .arg(mebibytes(maxPictureBytes)));
    return FileCheck();
}

bool svgNamesOtherFiles(const QByteArray &bytes)
{
    // Any <image> (with or without a name-space prefix) whose link, however
    // written, does not begin with "data:" as it stands: a link written with
    // entities or escapes counts as a file.
    static const QRegularExpression image(
        QStringLiteral("<\\s*([\\w.-]+:)?image\\b[^>]*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dataLink(
        QStringLiteral("^\\s*data:"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression link(QStringLiteral("\\bhref\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(bytes);
    auto images = image.globalMatch(text);
    while (images.hasNext()) {
        const QString tag = images.next().captured(0);
        auto links = link.globalMatch(tag);
        bool any = false;
        while (links.hasNext()) {
            const auto m = links.next();
            const QString target = m.captured(2).isNull() ? m.captured(3) : m.captured(2);
            any = true;
            if (!dataLink.match(target).hasMatch())
                return true;
        }
        // An <image> whose link does not read plainly (unquoted, or past a
        // ">" in another attribute) is taken for one that names a file.
        if (!any)
            return true;
    }
    return false;
}

bool decodePicture(const QByteArray &bytes, const QString &path, QImage &image, FileCheck *why,
                   const DecodeAt &decodeAt)
{
    image = QImage();
    const auto fail = [why, &path](const FileCheck &check) {
        noteUnreadable(path, check);
        if (why)
            *why = check;
        return false;
    };
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return fail(refused(FileCheck::Unreadable, QStringLiteral("could not be read")));
    // The content names its format; failing that, the file's suffix.
    QByteArray format;
    if (!knownFormat(buffer, QByteArray(), format)) {
        const QByteArray suffix = QFileInfo(path).suffix().toLatin1().toLower();
        if (suffix.isEmpty() || !knownFormat(buffer, suffix, format))
            return fail(refused(FileCheck::Malformed, QStringLiteral("is no picture the viewer can read")));
    }
    // The SVG reader opens the files a drawing names while it parses it,
    // also when asked for its size only: the drawing is made self-contained
    // first (what it names is dropped and told), and one that still names a
    // file is refused.
    if (format.startsWith("svg")) {
        if (format != "svg")
            return fail(refused(FileCheck::Malformed, QStringLiteral("is a compressed SVG drawing, which is not read")));
        const QByteArray clean = selfContainedPicture(bytes, path);
        if (clean.isEmpty() || svgNamesOtherFiles(clean))
            return fail(refused(FileCheck::Malformed,
                                QStringLiteral("is an SVG drawing that names other files, which are not read")));
        buffer.close();
        buffer.setData(clean);
        if (!buffer.open(QIODevice::ReadOnly))
            return fail(refused(FileCheck::Unreadable, QStringLiteral("could not be read")));
    }
    buffer.seek(0);
    QImageReader header(&buffer, format);
    const QSize size = header.size();
    if (!size.isValid())
        return fail(refused(FileCheck::Malformed,
                            QStringLiteral("does not tell its size in pixels before it is decoded")));
    const FileCheck bound = checkPictureSize(size);
    if (!bound.readable())
        return fail(bound);
    QSize decodedSize = size;
    if (decodeAt) {
        const FileCheck mine = decodeAt(size, decodedSize);
        if (!mine.readable())
            return fail(mine);
    }
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    if (decodedSize != size && !decodedSize.isEmpty())
        reader.setScaledSize(decodedSize);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return fail(refused(FileCheck::Malformed,
                            QStringLiteral("could not be decoded (%1)").arg(reader.errorString())));
    // A header that understated the size is caught after the decoding.
    const FileCheck after = checkPictureSize(decoded.size());
    if (!after.readable())
        return fail(after);
    image = decoded;
    if (why)
        *why = FileCheck();
    return true;
}

bool readPicture(const QString &path, QImage &image, FileCheck *why)
{
    image = QImage();
    QByteArray bytes;
    // readWholeFile notes a file it could not read itself.
    if (!readWholeFile(path, bytes, why))
        return false;
    return decodePicture(bytes, path, image, why);
}

QSize boundedDrawnSize(const QSize &wanted, bool *clamped)
{
    const int w = std::max(0, wanted.width());
    const int h = std::max(0, wanted.height());
    const QSize bounded(std::min(w, maxDrawnSide), std::min(h, maxDrawnSide));
    if (clamped)
        *clamped = bounded.width() != w || bounded.height() != h;
    return bounded;
}
