#include "svgsafety.h"

#include "fileaccess.h"
#include "picturebound.h"
#include "tarvomsg.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The local name of a possibly prefixed name ("svg:image" -> "image").
QStringRef localName(const QStringRef &qualified)
{
    const int colon = qualified.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Names are compared without regard to case: a reader that took "HREF" or
// "IMAGE" for its own would not be seen otherwise.
bool isReference(const QXmlStreamAttribute &a)
{
    return localName(a.qualifiedName()).compare(QLatin1String("href"), Qt::CaseInsensitive) == 0;
}

bool holdsPicture(const QStringRef &element)
{
    return element.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0
           || element.compare(QLatin1String("feImage"), Qt::CaseInsensitive) == 0;
}

// Whether the reference `value` of an element named `element` makes the
// renderer read something outside the drawing.  A picture is only taken
// from the reference itself when it begins with "data" as the renderer reads
// it (blanks around it cut, letters as they stand): the renderer reads any
// other text, also "DATA:" or one starting with "#", as a file name.  Other
// elements refer to parts of the drawing itself by "#id".
bool leavesDrawing(const QStringRef &element, const QStringRef &value)
{
    const QStringRef v = value.trimmed();
    if (holdsPicture(element))
        return !v.startsWith(QLatin1String("data"));
    return !v.startsWith(QLatin1Char('#'));
}

// The picture a "data" reference holds, as the renderer takes it: the text
// after its last "base64," decoded as base64.  False when it holds none the
// renderer would decode.
bool heldPicture(const QStringRef &value, QByteArray &picture)
{
    const QStringRef v = value.trimmed();
    const int at = v.lastIndexOf(QLatin1String("base64,"));
    if (at < 0)
        return false;
    picture = QByteArray::fromBase64(v.mid(at + 7).toLatin1());
    return true;
}

// A reference for the words of a drop: quoted, and bounded.
QString quoted(const QStringRef &value)
{
    const QString v = value.trimmed().toString();
    return QLatin1Char('"') + (v.size() > 200 ? v.left(200) + QStringLiteral("...") : v)
           + QLatin1Char('"');
}

SvgCleaning refusal(const QString &why, bool namesOtherFiles = false)
{
    SvgCleaning c;
    c.drawing = true;
    c.refused = true;
    c.namesOtherFiles = namesOtherFiles;
    c.dropped << why;
    return c;
}

} // namespace

SvgCleaning cleanSvg(const QByteArray &bytes)
{
    PictureNesting nesting;
    return cleanSvg(bytes, nesting);
}

SvgCleaning cleanSvg(const QByteArray &bytes, PictureNesting &nesting)
{
    // The image plugin and the renderer unpack a gzip stream before parsing
    // it; what it holds is never looked at here, so it is not drawn.
    if (bytes.startsWith("\x1f\x8b"))
        return refusal(QStringLiteral("a compressed drawing, which is not read"));

    SvgCleaning result;
    QXmlStreamReader reader(bytes);
    // Names are written back as they stand, prefixes and namespace
    // declarations included: the renderer looks attributes up by their
    // written names ("xlink:href").
    reader.setNamespaceProcessing(false);

    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    // Entities of the drawing are replaced by their text as it is read; the
    // rewritten drawing must not grow far beyond the bytes it was made of.
    const qint64 maxOut = qint64(bytes.size()) * 4 + (qint64(1) << 20);
    bool sawToken = false;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartDocument)
            sawToken = true;
        switch (token) {
        case QXmlStreamReader::DTD: {
            // The document type is not written: its entities are replaced by
            // their text while reading; one taken from outside is refused.
            const QXmlStreamEntityDeclarations entities = reader.entityDeclarations();
            for (const QXmlStreamEntityDeclaration &e : entities) {
                if (!e.systemId().isEmpty() || !e.publicId().isEmpty())
                    return refusal(QStringLiteral("the entity %1 taken from %2, which is not read")
                                       .arg(e.name().toString(),
                                            quoted(e.systemId().isEmpty() ? e.publicId() : e.systemId())),
                                   true);
            }
            break;
        }
        case QXmlStreamReader::StartElement: {
            const QStringRef name = reader.qualifiedName();
            const QStringRef local = localName(name);
            const QXmlStreamAttributes attributes = reader.attributes();
            const bool link = local == QLatin1String("a");
            QXmlStreamAttributes kept;
            bool drop = false;
            for (const QXmlStreamAttribute &a : attributes) {
                if (isReference(a) && leavesDrawing(local, a.value())) {
                    result.dropped << QStringLiteral("<%1> naming %2").arg(name.toString(), quoted(a.value()));
                    result.namesOtherFiles = true;
                    if (link)
                        continue;
                    drop = true;
                    break;
                }
                if (isReference(a) && holdsPicture(local)) {
                    // A picture held in the reference: examined before any
                    // reader sees it, and written back as the bytes examined.
                    QByteArray picture;
                    if (!heldPicture(a.value(), picture)) {
                        result.dropped << QStringLiteral("<%1> holding a picture that is not in base64, which is "
                                                         "not read")
                                              .arg(name.toString());
                        drop = true;
                        break;
                    }
                    ++nesting.depth;
                    const PictureExam exam = examinePictureBytes(picture, nesting);
                    --nesting.depth;
                    for (const QString &inner : exam.dropped)
                        result.dropped << QStringLiteral("inside <%1>: %2").arg(name.toString(), inner);
                    result.namesOtherFiles = result.namesOtherFiles || exam.namesOtherFiles;
                    if (!exam.check.readable()) {
                        result.dropped << QStringLiteral("<%1> holding a picture that %2")
                                              .arg(name.toString(), exam.check.words);
                        drop = true;
                        break;
                    }
                    kept.append(a.qualifiedName().toString(),
                                QStringLiteral("data:image/%1;base64,")
                                        .arg(QString::fromLatin1(exam.format == "svg" ? QByteArray("svg+xml")
                                                                                      : exam.format))
                                    + QString::fromLatin1(exam.bytes.toBase64()));
                    continue;
                }
                kept.append(a);
            }
            if (drop) {
                reader.skipCurrentElement();
                break;
            }
            if (result.outermost.isEmpty()) {
                // The outermost element alone: what the drawing's size is
                // read from, without decoding anything it holds.
                QXmlStreamWriter alone(&result.outermost);
                alone.writeStartElement(name.toString());
                for (const QXmlStreamAttribute &a : kept)
                    alone.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                alone.writeEndElement();
            }
            if (local == QLatin1String("style")) {
                const QString css = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (reader.hasError())
                    break;
                if (css.contains(QLatin1String("@import"), Qt::CaseInsensitive)) {
                    result.dropped << QStringLiteral("<%1> importing another style sheet").arg(name.toString());
                    result.namesOtherFiles = true;
                    break;
                }
                writer.writeStartElement(name.toString());
                for (const QXmlStreamAttribute &a : kept)
                    writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                writer.writeCharacters(css);
                writer.writeEndElement();
                break;
            }
            writer.writeStartElement(name.toString());
            for (const QXmlStreamAttribute &a : kept)
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            result.dropped << QStringLiteral("the processing instruction <?%1 %2?>")
                                  .arg(reader.processingInstructionTarget().toString(),
                                       reader.processingInstructionData().trimmed().left(200).toString());
            result.namesOtherFiles = true;
            break;
        case QXmlStreamReader::EntityReference:
            result.dropped << QStringLiteral("a reference to the entity %1").arg(reader.name().toString());
            result.namesOtherFiles = true;
            break;
        default:
            break;
        }
        if (out.size() > maxOut)
            return refusal(QStringLiteral("a drawing that grows beyond %1 bytes when its entities are replaced")
                               .arg(maxOut));
    }

    if (reader.hasError()) {
        // Not XML from its first token on: no drawing, and nothing that a
        // renderer's parser would act on.
        if (!sawToken) {
            result.bytes = bytes;
            return result;
        }
        return refusal(QStringLiteral("not a valid drawing (line %1: %2)")
                           .arg(reader.lineNumber())
                           .arg(reader.errorString()));
    }
    if (!sawToken) {
        result.bytes = bytes;
        return result;
    }
    writer.writeEndDocument();
    result.drawing = true;
    result.bytes = out;
    return result;
}

void tellSvgCleaning(const SvgCleaning &cleaning, const QString &file)
{
    if (cleaning.dropped.isEmpty())
        return;
    QString words;
    if (cleaning.refused) {
        words = QStringLiteral("is not drawn: ") + cleaning.dropped.first();
    } else {
        const int shown = 3;
        words = (cleaning.namesOtherFiles ? QStringLiteral("names what is not read, left out of the drawing: ")
                                          : QStringLiteral("holds what may not be decoded, left out of the drawing: "))
                + QStringList(cleaning.dropped.mid(0, shown)).join(QStringLiteral(", "));
        if (cleaning.dropped.size() > shown)
            words += QStringLiteral(" and %1 more").arg(cleaning.dropped.size() - shown);
    }
    if (recordingUnreadable())
        noteUnreadable(file, FileCheck::refused(FileCheck::Malformed, words));
    else
        TarvoMsg::console(file + QLatin1Char(' ') + words);
}

QByteArray selfContainedPicture(const QByteArray &bytes, const QString &file)
{
    const SvgCleaning cleaning = cleanSvg(bytes);
    tellSvgCleaning(cleaning, file);
    return cleaning.bytes;
}
