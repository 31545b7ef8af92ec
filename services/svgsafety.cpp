#include "svgsafety.h"

#include "fileaccess.h"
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

bool isReference(const QXmlStreamAttribute &a)
{
    return localName(a.qualifiedName()) == QLatin1String("href");
}

// Whether the reference `value` of an element named `element` makes the
// renderer read something outside the drawing.  A picture is only taken
// from the reference itself (a "data:" URI): the renderer reads any other
// text, also one starting with "#", as a file name.  Other elements refer to
// parts of the drawing itself by "#id".
bool leavesDrawing(const QStringRef &element, const QStringRef &value)
{
    const QStringRef v = value.trimmed();
    if (element == QLatin1String("image") || element == QLatin1String("feImage"))
        return !v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    return !v.startsWith(QLatin1Char('#'));
}

// A reference for the words of a drop: quoted, and bounded.
QString quoted(const QStringRef &value)
{
    const QString v = value.trimmed().toString();
    return QLatin1Char('"') + (v.size() > 200 ? v.left(200) + QStringLiteral("...") : v)
           + QLatin1Char('"');
}

SvgCleaning refusal(const QString &why)
{
    SvgCleaning c;
    c.drawing = true;
    c.refused = true;
    c.dropped << why;
    return c;
}

} // namespace

SvgCleaning cleanSvg(const QByteArray &bytes)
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
                                            quoted(e.systemId().isEmpty() ? e.publicId() : e.systemId())));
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
                    if (link)
                        continue;
                    drop = true;
                    break;
                }
                kept.append(a);
            }
            if (drop) {
                reader.skipCurrentElement();
                break;
            }
            if (local == QLatin1String("style")) {
                const QString css = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (reader.hasError())
                    break;
                if (css.contains(QLatin1String("@import"), Qt::CaseInsensitive)) {
                    result.dropped << QStringLiteral("<%1> importing another style sheet").arg(name.toString());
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
            break;
        case QXmlStreamReader::EntityReference:
            result.dropped << QStringLiteral("a reference to the entity %1").arg(reader.name().toString());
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

QByteArray selfContainedPicture(const QByteArray &bytes, const QString &file)
{
    SvgCleaning cleaning = cleanSvg(bytes);
    if (cleaning.dropped.isEmpty())
        return cleaning.bytes;

    QString words;
    if (cleaning.refused) {
        words = QStringLiteral("is not drawn: ") + cleaning.dropped.first();
    } else {
        const int shown = 3;
        words = QStringLiteral("names what is not read, left out of the drawing: ")
                + QStringList(cleaning.dropped.mid(0, shown)).join(QStringLiteral(", "));
        if (cleaning.dropped.size() > shown)
            words += QStringLiteral(" and %1 more").arg(cleaning.dropped.size() - shown);
    }
    if (recordingUnreadable()) {
        FileCheck check;
        check.kind = FileCheck::Malformed;
        check.words = words;
        noteUnreadable(file, check);
    } else {
        TarvoMsg::console(file + QLatin1Char(' ') + words);
    }
    return cleaning.bytes;
}
