#include "stylesheetimages.h"


#include "services/picturebound.h"
#include "services/safewrite.h"
#include "services/tarvomsg.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The text as Qt's style-sheet parser reads it before it splits it into
// words: a backslash with hex digits (up to six are taken) stands for that
// character; a blank after them stays.  `from[i]` is the position in the
// given text of the character i, `from` has one entry more for the end.
// With `eatBlank`, one blank after the digits is taken as part of the
// escape, as CSS reads it: the checks of the result read it both ways.
struct Decoded
{
    QString text;
    std::vector<int> from;
};

Decoded decodeHexEscapes(const QString &in, bool eatBlank)
{
    Decoded d;
    d.text.reserve(in.size());
    d.from.reserve(size_t(in.size()) + 1);
    int i = 0;
    while (i < in.size()) {
        if (in.at(i) == QLatin1Char('\\')) {
            int n = 0;
            while (i + 1 + n < in.size() && n < 6 && isHex(in.at(i + 1 + n)))
                ++n;
            bool ok = false;
            const uint code = n > 0 ? in.mid(i + 1, n).toUInt(&ok, 16) : 0;
            if (ok && code <= 0xFFFF) {
                d.text += QChar(ushort(code));
                d.from.push_back(i);
                i += 1 + n;
                if (eatBlank && i < in.size() && in.at(i).isSpace())
                    ++i;
                continue;
            }
            // A backslash before anything else stays; the parser takes the
            // next character as it is.
        }
        d.text += in.at(i);
        d.from.push_back(i);
        ++i;
    }
    d.from.push_back(in.size());
    return d;
}

// ---- the words of a style sheet -------------------------------------------

enum class Tok {
    Blank,
    Comment,
    String,
    Url,
    Ident,
    Function,
    AtKeyword,
    Open,        // {
    Close,       // }
    ParenOpen,   // (
    ParenClose,  // )
    BracketOpen, // [
    BracketClose,
    Semicolon,
    Colon,
    Other
};

struct Token
{
    Tok kind = Tok::Other;
    int start = 0; // in the decoded text
    int end = 0;
    QString value; // an ident's or at-keyword's name, a string's text, a url()'s name
};

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('-');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

// A name from `i`: letters, digits, '-', '_', characters beyond ASCII, and
// any character after a backslash (but a line end); the backslashes are not
// part of the name.  `i` is left past it.
QString readName(const QString &t, int &i)
{
    QString name;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('\\') && i + 1 < t.size() && t.at(i + 1) != QLatin1Char('\n')
            && t.at(i + 1) != QLatin1Char('\r') && t.at(i + 1) != QLatin1Char('\f')) {
            name += t.at(i + 1);
            i += 2;
            continue;
        }
        if (!isNameChar(c))
            break;
        name += c;
        ++i;
    }
    return name;
}

bool nameStartsAt(const QString &t, int i)
{
    if (i >= t.size())
        return false;
    const QChar c = t.at(i);
    if (c == QLatin1Char('\\'))
        return i + 1 < t.size() && t.at(i + 1) != QLatin1Char('\n');
    if (c == QLatin1Char('-'))
        return i + 1 < t.size() && (isNameStart(t.at(i + 1)) || t.at(i + 1) == QLatin1Char('-') || t.at(i + 1) == QLatin1Char('\\'));
    return isNameStart(c);
}

// The inside of a url() from `k` (past the parenthesis) to its closing
// parenthesis: the name may be quoted ("x" or 'x') and surrounded by blanks;
// a backslash takes the next character as it is.  A url() that is never
// closed runs to the end of the text.  `k` is left past it.
QString readUrl(const QString &t, int &k)
{
    QString inside;
    QChar quote;
    for (; k < t.size(); ++k) {
        const QChar c = t.at(k);
        if (c == QLatin1Char('\\') && k + 1 < t.size()) {
            ++k;
            if (t.at(k) != QLatin1Char('\n'))
                inside += t.at(k);
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                inside += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(')')) {
            ++k;
            break;
        }
        inside += c;
    }
    return inside.trimmed();
}

std::vector<Token> tokenize(const QString &t)
{
    std::vector<Token> tokens;
    int i = 0;
    while (i < t.size()) {
        Token tok;
        tok.start = i;
        const QChar c = t.at(i);
        if (isBlank(c)) {
            while (i < t.size() && isBlank(t.at(i)))
                ++i;
            tok.kind = Tok::Blank;
        } else if (c == QLatin1Char('/') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('*')) {
            // A comment that is never closed runs to the end: all of it is
            // dropped.
            const int close = t.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? t.size() : close + 2;
            tok.kind = Tok::Comment;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A string ends at its quote, or (unclosed) before the line end.
            ++i;
            while (i < t.size() && t.at(i) != c && t.at(i) != QLatin1Char('\n')) {
                if (t.at(i) == QLatin1Char('\\') && i + 1 < t.size()) {
                    if (t.at(i + 1) != QLatin1Char('\n'))
                        tok.value += t.at(i + 1);
                    i += 2;
                    continue;
                }
                tok.value += t.at(i);
                ++i;
            }
            if (i < t.size() && t.at(i) == c)
                ++i;
            tok.kind = Tok::String;
        } else if (nameStartsAt(t, i)) {
            tok.value = readName(t, i);
            tok.kind = Tok::Ident;
            if (i < t.size() && t.at(i) == QLatin1Char('(')) {
                ++i;
                if (tok.value.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
                    tok.value = readUrl(t, i);
                    tok.kind = Tok::Url;
                } else {
                    tok.kind = Tok::Function;
                }
            }
        } else if (c == QLatin1Char('@') && nameStartsAt(t, i + 1)) {
            ++i;
            tok.value = readName(t, i);
            tok.kind = Tok::AtKeyword;
        } else {
            ++i;
            switch (c.unicode()) {
            case '{': tok.kind = Tok::Open; break;
            case '}': tok.kind = Tok::Close; break;
            case '(': tok.kind = Tok::ParenOpen; break;
            case ')': tok.kind = Tok::ParenClose; break;
            case '[': tok.kind = Tok::BracketOpen; break;
            case ']': tok.kind = Tok::BracketClose; break;
            case ';': tok.kind = Tok::Semicolon; break;
            case ':': tok.kind = Tok::Colon; break;
            default: tok.kind = Tok::Other; break;
            }
        }
        tok.end = i;
        tokens.push_back(tok);
    }
    return tokens;
}

// ---- what a declaration may set --------------------------------------------

const QLatin1String kPropertyPrefix("qproperty-");

bool isWidgetProperty(const QString &name)
{
    return name.startsWith(kPropertyPrefix, Qt::CaseInsensitive);
}

// The widget properties a style sheet may set through "qproperty-": each
// takes a size, a number, a truth value or a choice of layout, which no
// value can turn into text, a file or a link.
const std::set<QString> &layoutProperties()
{
    static const std::set<QString> names{
        QStringLiteral("alignment"),    QStringLiteral("autoraise"),     QStringLiteral("flat"),
        QStringLiteral("frameshadow"),  QStringLiteral("frameshape"),    QStringLiteral("iconsize"),
        QStringLiteral("indent"),       QStringLiteral("linewidth"),     QStringLiteral("margin"),
        QStringLiteral("maximumheight"), QStringLiteral("maximumsize"),  QStringLiteral("maximumwidth"),
        QStringLiteral("midlinewidth"), QStringLiteral("minimumheight"), QStringLiteral("minimumsize"),
        QStringLiteral("minimumwidth"), QStringLiteral("scaledcontents"), QStringLiteral("toolbuttonstyle"),
        QStringLiteral("wordwrap"),
    };
    return names;
}

// The widget properties that take a picture: set only from an image read
// and copied like any other of the sheet.
const std::set<QString> &pictureProperties()
{
    static const std::set<QString> names{QStringLiteral("icon"), QStringLiteral("pixmap"),
                                         QStringLiteral("windowicon")};
    return names;
}

// Why a "qproperty-" declaration of property `name` (lower case) is left out.
QString whyPropertyLeftOut(const QString &name)
{
    static const std::set<QString> texts{
        QStringLiteral("text"),        QStringLiteral("tooltip"),    QStringLiteral("whatsthis"),
        QStringLiteral("statustip"),   QStringLiteral("html"),       QStringLiteral("plaintext"),
        QStringLiteral("markdown"),    QStringLiteral("windowtitle"), QStringLiteral("title"),
        QStringLiteral("placeholdertext"), QStringLiteral("documenttitle"), QStringLiteral("accessiblename"),
        QStringLiteral("accessibledescription"), QStringLiteral("windowicontext"), QStringLiteral("prefix"),
        QStringLiteral("suffix"),      QStringLiteral("specialvaluetext"), QStringLiteral("inputmask"),
    };
    static const std::set<QString> documents{QStringLiteral("source"), QStringLiteral("searchpaths"),
                                             QStringLiteral("windowfilepath")};
    static const std::set<QString> readings{QStringLiteral("textformat"), QStringLiteral("openexternallinks"),
                                            QStringLiteral("openlinks"), QStringLiteral("textinteractionflags")};
    if (texts.count(name))
        return QStringLiteral("sets a text of a widget, which could be read as rich text naming files; it is left out");
    if (documents.count(name))
        return QStringLiteral("names a document or folder for a widget to read; it is left out");
    if (name == QLatin1String("stylesheet"))
        return QStringLiteral("sets a style sheet of a widget, which would not be checked; it is left out");
    if (readings.count(name))
        return QStringLiteral("changes how a widget reads its text or links; it is left out");
    if (pictureProperties().count(name))
        return QStringLiteral("sets a picture without an image that can be read; it is left out");
    return QStringLiteral("sets a widget property that could take text, a file or a link; it is left out");
}

// ---- the images ------------------------------------------------------------

QString copyFolderPrefix()
{
    return QStringLiteral("tarvo-sheet-");
}

// The private folder of the copies of style-sheet images, made on first use
// and removed when the program ends.
QTemporaryDir *copyFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder)
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + copyFolderPrefix()
                                                 + QString::number(QCoreApplication::applicationPid())
                                                 + QStringLiteral("-XXXXXX"));
    return folder->isValid() ? folder.get() : nullptr;
}

QString quoted(const QString &path)
{
    QString q = path;
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    q.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("url(\"%1\")").arg(q);
}

// The copy of the image at `path` that Qt may open, named after its bytes;
// "" when the image cannot be used, `why` then tells why.  `exam` is what
// its examination found: the size Qt decodes it to and the bytes of pixels
// of all it decodes (every picture of an icon).
QString copyOf(const QString &path, FileCheck &why, PictureExam &examined)
{
    QByteArray bytes;
    if (!readWholeFile(path, bytes, &why))
        return QString();
    // Examined, not decoded: Qt decodes the copy, once.  The copy holds the
    // bytes examined (a drawing self-contained, what it named told) and is
    // named after the format its content tells, so that Qt takes it for
    // that format.
    const PictureExam exam = examinePicture(bytes, path);
    why = exam.check;
    if (!why.readable())
        return QString();
    bytes = exam.bytes;
    examined.size = exam.size;
    examined.pictures = exam.pictures;
    examined.pixelBytes = exam.pixelBytes;
    QTemporaryDir *folder = copyFolder();
    if (!folder) {
        why = FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be copied: no private folder for it"));
        return QString();
    }
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())
                         + QLatin1Char('.') + QString::fromLatin1(exam.format);
    const QString copy = folder->filePath(name);
    if (!QFileInfo::exists(copy)) {
        QString error;
        if (!writeBytesSafely(copy, bytes, &error)) {
            why = FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be copied (%1)").arg(error));
            return QString();
        }
    }
    return copy;
}

bool isBuiltIn(const QString &target)
{
    return target.startsWith(QLatin1Char(':'));
}

// Whether a url() of a style sheet made safe names something Qt may open:
// a built-in resource or a copy.
bool safeTarget(const QString &target)
{
    if (target.isEmpty())
        return false;
    if (isBuiltIn(target))
        return true;
    const QTemporaryDir *folder = copyFolder();
    return folder && QFileInfo(target).absolutePath() == QDir(folder->path()).absolutePath();
}

// How Qt decodes the picture of a declaration of `property`.  A background
// or border image, and a widget's pixmap, is loaded as a pixmap, which Qt
// keeps in its pixmap cache under the file's name: one decoding however many
// declarations and widgets name it.  Every other picture (image, icon, the
// icons of the style hints, a widget's icon) is made an icon, decoded
// when the declaration is first read and kept with it: one decoding for
// every declaration that names it, besides any pixmap of the same file; the
// icon's copies scaled to the sizes it is drawn at go to the pixmap cache.
enum class PictureUse { Cached, Icon };

PictureUse pictureUse(const QString &property)
{
    static const std::set<QString> cached{QStringLiteral("background"), QStringLiteral("background-image"),
                                          QStringLiteral("border-image"), QStringLiteral("qproperty-pixmap")};
    return cached.count(property.toLower()) ? PictureUse::Cached : PictureUse::Icon;
}

// ---- the rebuilding ---------------------------------------------------------

class Rebuild
{
public:
    Rebuild(const QString &sheet, const QString &baseFolder)
        : m_sheet(sheet)
        , m_decoded(decodeHexEscapes(sheet, false))
        , m_tokens(tokenize(m_decoded.text))
        , m_base(baseFolder)
    {
    }

    SafeStyleSheet run()
    {
        size_t i = 0;
        block(i, false);
        return std::move(m_safe);
    }

private:
    const QString &m_sheet;
    const Decoded m_decoded;
    const std::vector<Token> m_tokens;
    const QString m_base;
    SafeStyleSheet m_safe;
    struct Copy
    {
        QString name;      // "" when the image is left out
        qint64 bytes = 0;  // what Qt decodes of it (every picture of an icon)
        QString what;      // its size, in words
    };
    std::map<QString, Copy> m_copies; // by the image's path
    std::set<QString> m_cached;       // the copies Qt keeps in its pixmap cache, counted once
    std::set<QString> m_iconCopies;   // the copies decoded for icons, in the cache's room once
    std::set<std::pair<QString, QString>> m_told;

    // The given text of the tokens [a, b).
    QString original(size_t a, size_t b) const
    {
        if (a >= b)
            return QString();
        const int from = m_decoded.from[size_t(m_tokens[a].start)];
        const int to = m_decoded.from[size_t(m_tokens[b - 1].end)];
        return m_sheet.mid(from, to - from);
    }

    void tell(const QString &what, const QString &why)
    {
        if (m_told.insert({what, why}).second)
            m_safe.refused.push_back(UnreadableFile{what, why});
    }

    // The text of the tokens [a, b) for telling, in one line.
    QString shown(size_t a, size_t b) const
    {
        QString s;
        for (size_t k = a; k < b; ++k)
            if (m_tokens[k].kind != Tok::Comment)
                s += original(k, k + 1);
        s = s.simplified();
        if (s.endsWith(QLatin1Char(';')))
            s.chop(1);
        s = s.trimmed();
        if (s.size() > 240)
            s = s.left(240) + QStringLiteral("...");
        return s;
    }

    bool significant(size_t k) const { return m_tokens[k].kind != Tok::Blank && m_tokens[k].kind != Tok::Comment; }

    size_t nextSignificant(size_t k, size_t b) const
    {
        while (k < b && !significant(k))
            ++k;
        return k;
    }

    // The index past the '}' that closes the block opened at `open`.
    size_t pastBlock(size_t open) const
    {
        int depth = 0;
        for (size_t k = open; k < m_tokens.size(); ++k) {
            if (m_tokens[k].kind == Tok::Open)
                ++depth;
            else if (m_tokens[k].kind == Tok::Close && --depth == 0)
                return k + 1;
        }
        return m_tokens.size();
    }

    // The statements and rules from `i` to the end of the block (the '}'
    // is written, `i` left past it) or of the text.
    void block(size_t &i, bool nested)
    {
        size_t start = i;
        while (i < m_tokens.size()) {
            const Tok kind = m_tokens[i].kind;
            if (kind == Tok::Semicolon) {
                statement(start, i + 1);
                start = ++i;
            } else if (kind == Tok::Open) {
                rule(start, i);
                start = i;
            } else if (kind == Tok::Close) {
                statement(start, i);
                ++i;
                if (nested) {
                    m_safe.text += QLatin1Char('}');
                    return;
                }
                // A '}' without its '{': Qt skips it; so is it here.
                start = i;
            } else {
                ++i;
            }
        }
        statement(start, i);
    }

    // The rule whose prelude (a selector, "@media ...") is [a, open); `i`
    // is left past its block.
    void rule(size_t a, size_t &i)
    {
        const size_t open = i;
        const size_t first = nextSignificant(a, open);
        QString why;
        if (first < open && m_tokens[first].kind == Tok::AtKeyword) {
            if (m_tokens[first].value.compare(QLatin1String("media"), Qt::CaseInsensitive) != 0)
                why = QStringLiteral("is a rule of a kind this program does not use; it is left out");
        }
        for (size_t k = a; k < open && why.isEmpty(); ++k) {
            const Token &t = m_tokens[k];
            if (t.kind == Tok::Url || ((t.kind == Tok::Ident || t.kind == Tok::Function) && isWidgetProperty(t.value)))
                why = QStringLiteral("names a file or a widget property where a selector stands; the rule is left out");
            else if (t.kind == Tok::AtKeyword && k != first)
                why = QStringLiteral("is not a selector this program reads; the rule is left out");
        }
        if (!why.isEmpty()) {
            i = pastBlock(open);
            tell(shown(a, qMin(open + 1, i)) + QStringLiteral(" ...}"), why);
            m_safe.text += QLatin1Char(' ');
            return;
        }
        write(a, open);
        m_safe.text += QLatin1Char('{');
        i = open + 1;
        block(i, true);
    }

    // Writes the tokens [a, b): comments as a blank, every other word as
    // given.
    void write(size_t a, size_t b)
    {
        for (size_t k = a; k < b; ++k)
            m_safe.text += m_tokens[k].kind == Tok::Comment ? QStringLiteral(" ") : original(k, k + 1);
    }

    // The url() the image `target`, named by a declaration whose picture
    // Qt decodes as `use` says, is handed to Qt as; "" when it cannot be
    // used (told).
    QString image(const QString &target, const QString &declaration, PictureUse use)
    {
        if (target.isEmpty()) {
            tell(declaration, QStringLiteral("names no image (an empty url()); it is left out"));
            return QString();
        }
        if (isBuiltIn(target))
            return quoted(target);
        // A resource named as a URL is named as one for certain: a file
        // engine that does not know the scheme would take it for a path.
        if (target.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive)) {
            QString resource = target.mid(4);
            while (resource.startsWith(QLatin1String("//")))
                resource.remove(0, 1);
            return quoted(QLatin1Char(':') + (resource.startsWith(QLatin1Char('/')) ? resource : QLatin1Char('/') + resource));
        }
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        if (scheme.match(target).hasMatch()) {
            tell(target, QStringLiteral("is a URL, not the name of a file; the image is left out"));
            return QString();
        }
        const QString path = QDir(m_base).absoluteFilePath(target);
        if (isBuiltIn(path))
            return quoted(path);
        auto known = m_copies.find(path);
        if (known == m_copies.end()) {
            FileCheck why;
            PictureExam exam;
            Copy copy;
            copy.name = copyOf(path, why, exam);
            if (copy.name.isEmpty()) {
                tell(path, (why.words.isEmpty() ? QStringLiteral("could not be used") : why.words)
                               + QStringLiteral("; the image is left out"));
            } else {
                const QSize size = exam.size;
                copy.bytes = exam.pixelBytes > 0 ? exam.pixelBytes
                                                 : qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
                copy.what = exam.pictures > 1 ? QStringLiteral("holds %1 pictures of up to %2 x %3 pixels")
                                                    .arg(exam.pictures)
                                                    .arg(size.width())
                                                    .arg(size.height())
                                              : QStringLiteral("is %1 x %2 pixels").arg(size.width()).arg(size.height());
            }
            known = m_copies.emplace(path, copy).first;
        }
        const Copy &copy = known->second;
        if (copy.name.isEmpty() || !countPicture(copy, use, path))
            return QString();
        return quoted(copy.name);
    }

    // Counts what Qt decodes of the picture `copy` (of `path`) for one use
    // of it: a picture Qt keeps in its pixmap cache once, however often it
    // is named; a picture of an icon once for every use, each decoding its
    // own.  False (told) when the sheet's pictures would pass the bound
    // together.
    bool countPicture(const Copy &copy, PictureUse use, const QString &path)
    {
        const bool cached = use == PictureUse::Cached;
        if (cached && m_cached.count(copy.name))
            return true;
        if (m_safe.pictureBytes + copy.bytes > maxPictureBytes) {
            tell(path, copy.what + QStringLiteral(": with the pictures named before it, the style sheet's "
                                                  "pictures would take more than %1 MiB decoded; the image is left out")
                                       .arg(maxPictureBytes >> 20));
            return false;
        }
        m_safe.pictureBytes += copy.bytes;
        if (cached)
            m_cached.insert(copy.name);
        if (cached || m_iconCopies.insert(copy.name).second)
            m_safe.cacheBytes += copy.bytes;
        return true;
    }

    // One statement [a, b): a declaration, an at-rule without block, or
    // blanks; `b` may include its ';'.
    void statement(size_t a, size_t b)
    {
        const size_t first = nextSignificant(a, b);
        if (first >= b || (first + 1 == b && m_tokens[first].kind == Tok::Semicolon)) {
            write(a, b);
            return;
        }
        const QString text = shown(a, b);
        const Token &head = m_tokens[first];
        if (head.kind == Tok::AtKeyword) {
            bool keep = head.value.compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0;
            for (size_t k = first; k < b; ++k)
                if (m_tokens[k].kind == Tok::Url)
                    keep = false;
            if (keep) {
                write(a, b);
            } else {
                tell(text, head.value.compare(QLatin1String("import"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("imports another style sheet, which is not read; it is left out")
                               : QStringLiteral("is a rule of a kind this program does not use; it is left out"));
                m_safe.text += QLatin1Char(' ');
            }
            return;
        }
        const size_t colon = nextSignificant(first + 1, b);
        const bool declaration = head.kind == Tok::Ident && colon < b && m_tokens[colon].kind == Tok::Colon;
        if (!declaration) {
            // Words Qt cannot read as a declaration: kept unless they could
            // name a file or a property.
            for (size_t k = a; k < b; ++k) {
                const Token &t = m_tokens[k];
                if (t.kind == Tok::Url || t.kind == Tok::AtKeyword
                    || ((t.kind == Tok::Ident || t.kind == Tok::Function) && isWidgetProperty(t.value))) {
                    tell(text, QStringLiteral("cannot be read as a declaration and names a file or a property; it is left out"));
                    m_safe.text += QLatin1Char(' ');
                    return;
                }
            }
            write(a, b);
            return;
        }
        // Only the property's own name decides; another "qproperty-" word
        // in the value would be read by nobody, but it is not let through.
        QString property;
        if (isWidgetProperty(head.value)) {
            property = head.value.mid(kPropertyPrefix.size()).toLower();
            const bool picture = pictureProperties().count(property) > 0;
            const size_t value = nextSignificant(colon + 1, b);
            const bool pictureByUrl = picture && value < b && m_tokens[value].kind == Tok::Url;
            if (!layoutProperties().count(property) && !pictureByUrl) {
                tell(text, whyPropertyLeftOut(property));
                m_safe.text += QLatin1Char(' ');
                return;
            }
        }
        for (size_t k = colon + 1; k < b; ++k) {
            const Token &t = m_tokens[k];
            if ((t.kind == Tok::Ident || t.kind == Tok::Function) && isWidgetProperty(t.value)) {
                tell(text, QStringLiteral("cannot be read as a declaration and names a property; it is left out"));
                m_safe.text += QLatin1Char(' ');
                return;
            }
            if (t.kind == Tok::AtKeyword || t.kind == Tok::Open) {
                tell(text, QStringLiteral("cannot be read as a declaration; it is left out"));
                m_safe.text += QLatin1Char(' ');
                return;
            }
        }
        // Every image of the declaration, or none of it.
        std::map<size_t, QString> images;
        const PictureUse use = pictureUse(head.value);
        for (size_t k = colon + 1; k < b; ++k) {
            if (m_tokens[k].kind != Tok::Url)
                continue;
            const QString url = image(m_tokens[k].value, text, use);
            if (url.isEmpty()) {
                m_safe.text += QLatin1Char(' ');
                return;
            }
            images[k] = url;
        }
        for (size_t k = a; k < b; ++k) {
            auto url = images.find(k);
            if (url != images.end())
                m_safe.text += url->second;
            else
                write(k, k + 1);
        }
    }
};

// Whether `text` holds "url(" at `i` (`next` set past it), each letter
// possibly escaped with a backslash.
bool urlAt(const QString &t, int i, int &next)
{
    static const char word[] = "url(";
    int k = i;
    for (int w = 0; w < 4; ++w) {
        if (k < t.size() && t.at(k) == QLatin1Char('\\'))
            ++k;
        if (k >= t.size() || t.at(k).toLower() != QLatin1Char(word[w]))
            return false;
        ++k;
    }
    next = k;
    return true;
}

// What a rebuilt sheet may not hold, read without regard to its structure
// (in comments and strings too) and with hex escapes read both ways: a
// url() of anything but a built-in resource or a copy, a "qproperty-" of a
// property not let through, an "@import".  "" when there is nothing.
QString unchecked(const QString &sheet)
{
    for (const bool eatBlank : {false, true}) {
        const QString t = decodeHexEscapes(sheet, eatBlank).text;
        QString plain = t; // backslashes taken away, as the parser reads names
        plain.remove(QLatin1Char('\\'));
        for (int i = 0; i < t.size(); ++i) {
            int k = 0;
            if (urlAt(t, i, k)) {
                const QString target = readUrl(t, k);
                if (!safeTarget(target))
                    return QStringLiteral("url(%1)").arg(target);
            }
        }
        static const QRegularExpression property(QStringLiteral("qproperty-([A-Za-z0-9_]*)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        auto m = property.globalMatch(plain);
        while (m.hasNext()) {
            const QRegularExpressionMatch p = m.next();
            const QString name = p.captured(1).toLower();
            if (!layoutProperties().count(name) && !pictureProperties().count(name))
                return p.captured(0);
        }
        if (plain.contains(QLatin1String("@import"), Qt::CaseInsensitive))
            return QStringLiteral("@import");
    }
    return QString();
}

} // namespace

QStringList removeLeftOverStyleSheetCopies(const QString &tempFolder)
{
    QStringList removed;
    static const QRegularExpression folderName(QStringLiteral("^tarvo-sheet-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    static const QRegularExpression copyName(QStringLiteral("^[0-9a-f]{40}(\\.[a-z0-9]+)?$"));
    const QDir temp(tempFolder);
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &name : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = folderName.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // Only a folder of ours (not a link to one), of a process that is
        // no longer running.
        const QString folder = temp.filePath(name);
        struct stat st;
        if (pid <= 0 || pid == self || ::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::getuid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            const QString path = dir.filePath(file);
            struct stat fs;
            if (copyName.match(file).hasMatch() && ::lstat(QFile::encodeName(path).constData(), &fs) == 0
                && S_ISREG(fs.st_mode) && fs.st_uid == ::getuid())
                ::unlink(QFile::encodeName(path).constData());
        }
        if (::rmdir(QFile::encodeName(folder).constData()) == 0)
            removed << folder;
    }
    return removed;
}

SafeStyleSheet makeStyleSheetSafe(const QString &sheet, const QString &sheetFile)
{
    static const bool cleared = [] {
        const QStringList removed = removeLeftOverStyleSheetCopies(QDir::tempPath());
        for (const QString &folder : removed)
            qInfo().noquote() << QStringLiteral("Removed the style-sheet images left behind in %1").arg(folder);
        return true;
    }();
    Q_UNUSED(cleared);

    const QString base = sheetFile.isEmpty() ? QDir::currentPath() : QFileInfo(sheetFile).absolutePath();
    // What the door and the examination of the pictures note of a file (a
    // recorder collects it while the window starts) is told with the
    // sheet's refusals alone, each once.
    SafeStyleSheet safe;
    std::vector<UnreadableFile> noted;
    {
        UnreadableFilesRecorder own;
        safe = Rebuild(sheet, base).run();
        noted = own.files();
    }
    for (const UnreadableFile &f : noted) {
        const bool told = std::any_of(safe.refused.begin(), safe.refused.end(),
                                      [&f](const UnreadableFile &r) { return r.file == f.file; });
        if (!told)
            safe.refused.push_back(f);
    }

    // What Qt will read of the result names only built-in images, the
    // copies and properties let through: a spelling read otherwise above
    // would show here.
    const QString left = unchecked(safe.text);
    if (!left.isEmpty()) {
        safe.text.clear();
        safe.pictureBytes = 0;
        safe.cacheBytes = 0;
        safe.refused.push_back(UnreadableFile{
            sheetFile, QStringLiteral("names a file or a property in a way that cannot be checked (%1); the style sheet is not used")
                           .arg(left)});
    }
    return safe;
}

void sizePixmapCacheFor(qint64 cacheBytes)
{
    // The room Qt gives the cache by itself, taken before the first change.
    static const int defaultKiB = QPixmapCache::cacheLimit();
    const qint64 pictureKiB = (qBound(qint64(0), cacheBytes, maxPictureBytes) + 1023) / 1024;
    QPixmapCache::setCacheLimit(int(defaultKiB + pictureKiB));
}

QString styleSheetWithSafeImages(const QString &sheet, const QString &sheetFile)
{
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, sheetFile);
    sizePixmapCacheFor(safe.cacheBytes);
    if (!safe.refused.empty()) {
        QString text = QStringLiteral("The style sheet %1 names what cannot be used; it is left out:\n")
                           .arg(QDir::toNativeSeparators(sheetFile));
        for (const UnreadableFile &f : safe.refused)
            text += QStringLiteral("\n%1 %2").arg(f.file, f.reason);
        TarvoMsg::message(TarvoMsg::MsgWarning, text, nullptr);
    }
    return safe.text;
}
