#include "textengines.h"

#include <qwt_text.h>
#include <qwt_text_engine.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace {

// Rich text laid out with room on both sides: the glyphs of a line may
// reach past its advance (an italic font, a closing bracket), and a label's
// background and border are drawn around the laid-out size.  Chosen only
// for texts set as rich text.
class PaddedRichTextEngine : public QwtRichTextEngine
{
public:
    static double padding(const QFont &font)
    {
        return std::ceil(QFontMetricsF(font).height() * 0.2);
    }

    // Never chosen for a text without a format.
    bool mightRender(const QString &) const override { return false; }

    QSizeF textSize(const QFont &font, int flags, const QString &text) const override
    {
        const QSizeF size = QwtRichTextEngine::textSize(font, flags, text);
        if (!(size.width() > 0.0))
            return size;
        return QSizeF(size.width() + 2 * padding(font), size.height());
    }

    double heightForWidth(const QFont &font, int flags, const QString &text,
                          double width) const override
    {
        return QwtRichTextEngine::heightForWidth(font, flags, text,
                                                 qMax(0.0, width - 2 * padding(font)));
    }

    void draw(QPainter *painter, const QRectF &rect, int flags, const QString &text) const override
    {
        const double p = padding(painter->font());
        const QRectF inner = rect.width() > 2 * p ? rect.adjusted(p, 0, -p, 0) : rect;
        QwtRichTextEngine::draw(painter, inner, flags, text);
    }
};

// A document that never loads what its markup names, and remembers
// whether it was asked to.
class SealedDocument : public QTextDocument
{
public:
    bool asked = false;

protected:
    QVariant loadResource(int, const QUrl &) override
    {
        asked = true;
        return QVariant();
    }
};

bool namesResource(const QTextFormat &format)
{
    return format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl);
}

} // namespace

QString sealedMarkup(const QString &html)
{
    // Line breaks and tags without attributes name nothing; only text with
    // other tags is looked at closely (labels are many).
    bool plainTags = true;
    bool styleSheet = false;
    for (int i = html.indexOf(QLatin1Char('<')); i >= 0; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        const int close = html.indexOf(QLatin1Char('>'), i);
        if (close < 0) {
            plainTags = false;
            break;
        }
        for (int k = i + 1; k < close; ++k) {
            const QChar c = html.at(k);
            if (!(c.isLetterOrNumber() || c == QLatin1Char('/') || c == QLatin1Char(' ')))
                plainTags = false;
        }
        // "<br />" has its blank before the slash; any other blank starts
        // attributes.
        const QStringRef tag = html.midRef(i + 1, close - i - 1).trimmed();
        if (tag.contains(QLatin1Char(' ')) && tag.compare(QLatin1String("br /"), Qt::CaseInsensitive) != 0)
            plainTags = false;
        // Style sheets, in the markup or linked, may import or name
        // pictures: never kept.
        const QStringRef name = tag.startsWith(QLatin1Char('/')) ? tag.mid(1) : tag;
        if (name.startsWith(QLatin1String("style"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1String("link"), Qt::CaseInsensitive))
            styleSheet = true;
    }
    if (plainTags && !styleSheet)
        return html;

    SealedDocument doc;
    doc.setHtml(html);
    bool names = doc.asked || styleSheet;
    for (const QTextFormat &format : doc.allFormats())
        names = names || namesResource(format);
    if (!names)
        return html;
    QString text = doc.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QString sealed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            sealed += QStringLiteral("<br />");
        sealed += lines.at(i).toHtmlEscaped();
    }
    return sealed;
}

void installTextEngines()
{
    static const bool installed = [] {
        QwtText::setTextEngine(QwtText::RichText, new PaddedRichTextEngine);
        return true;
    }();
    Q_UNUSED(installed);
}

QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
