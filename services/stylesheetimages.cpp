#include "stylesheetimages.h"


#include "services/picturebound.h"
#include "services/safewrite.h"
#include "services/tarvomsg.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The text as Qt's style-sheet parser reads it before it splits it into
// words: a backslash with up to six hex digits stands for that character.
// `from[i]` is the position in the given text of the character i, `from`
// has one entry more for the end.
struct Decoded
{
    QString text;
    std::vector<int> from;
};

Decoded decodeHexEscapes(const QString &in)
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
                // One blank may end the escape; taken as part of it, a
                // url() is found whether the parser keeps the blank or not.
                if (i < in.size() && in.at(i).isSpace())
                    ++i;
                continue;
            }
            // A backslash before anything else stays; the parser drops it
            // later and takes the next character as it is.
        }
        d.text += in.at(i);
        d.from.push_back(i);
        ++i;
    }
    d.from.push_back(in.size());
    return d;
}

// One url() in a style sheet: its place in the given text (from the "u" to
// the closing parenthesis) and the name it gives.
struct Url
{
    int start = 0;
    int end = 0; // one past the closing parenthesis
    QString target;
};

// Whether the decoded text holds "url(" at `i`, each letter of it possibly
// escaped with a backslash.  `next` is set past the parenthesis.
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

// Every url() of the style sheet, read as the parser reads it.  The name
// inside may be quoted ("x" or 'x') and surrounded by blanks; a backslash
// takes the next character as it is.  A url() that is never closed runs to
// the end of the text.
std::vector<Url> findUrls(const QString &sheet)
{
    const Decoded d = decodeHexEscapes(sheet);
    const QString &t = d.text;
    std::vector<Url> urls;
    int i = 0;
    while (i < t.size()) {
        int k = 0;
        if (!urlAt(t, i, k)) {
            ++i;
            continue;
        }
        Url url;
        url.start = d.from[size_t(i)];
        QString inside;
        QChar quote;
        bool closed = false;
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
                closed = true;
                ++k;
                break;
            }
            inside += c;
        }
        Q_UNUSED(closed);
        url.end = d.from[size_t(k)];
        url.target = inside.trimmed();
        urls.push_back(url);
        i = k;
    }
    return urls;
}

bool isBuiltIn(const QString &target)
{
    return target.startsWith(QLatin1Char(':'));
}

// The private folder of the copies of style-sheet images, made on first use
// and removed when the program ends.
QTemporaryDir *copyFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder)
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvo-sheet-XXXXXX"));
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
// "" when the image cannot be used, `why` then tells why.
QString copyOf(const QString &path, FileCheck &why)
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

// Whether a url() of a style sheet made safe names something Qt may open.
bool safeTarget(const QString &target)
{
    if (target.isEmpty() || isBuiltIn(target))
        return true;
    const QTemporaryDir *folder = copyFolder();
    return folder && QFileInfo(target).absolutePath() == QDir(folder->path()).absolutePath();
}

} // namespace

SafeStyleSheet makeStyleSheetSafe(const QString &sheet, const QString &sheetFile)
{
    SafeStyleSheet safe;
    std::map<QString, QString> copies; // by the image's path: its copy ("" left out)
    int done = 0;
    for (const Url &url : findUrls(sheet)) {
        safe.text += sheet.midRef(done, url.start - done);
        done = url.end;
        if (isBuiltIn(url.target)) {
            safe.text += sheet.midRef(url.start, url.end - url.start);
            continue;
        }
        // A resource named as a URL is named as one for certain: a file
        // engine that does not know the scheme would take it for a
        // relative path.
        if (url.target.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive)) {
            QString resource = url.target.mid(4);
            while (resource.startsWith(QLatin1String("//")))
                resource.remove(0, 1);
            safe.text += quoted(QLatin1Char(':') + (resource.startsWith(QLatin1Char('/')) ? resource : QLatin1Char('/') + resource));
            continue;
        }
        const QString path = url.target.isEmpty() ? QString() : QDir::current().absoluteFilePath(url.target);
        auto known = copies.find(path);
        if (known == copies.end()) {
            FileCheck why;
            QString copy;
            // An empty url() names nothing and stays empty.
            if (!path.isEmpty()) {
                copy = copyOf(path, why);
                // An image that is not there is left out quietly, as Qt
                // leaves it out.
                if (copy.isEmpty() && why.present())
                    safe.refused.push_back(UnreadableFile{path, why.words});
            }
            known = copies.emplace(path, copy).first;
        }
        safe.text += quoted(known->second);
    }
    safe.text += sheet.midRef(done);

    // What Qt will read of the result names only built-in images and the
    // copies: a spelling of url() read otherwise above would show here.
    for (const Url &url : findUrls(safe.text)) {
        if (!safeTarget(url.target)) {
            safe.text.clear();
            safe.refused.push_back(UnreadableFile{
                sheetFile, QStringLiteral("names an image in a way that cannot be checked (%1); the style sheet is not used")
                               .arg(url.target)});
            break;
        }
    }
    return safe;
}

QString styleSheetWithSafeImages(const QString &sheet, const QString &sheetFile)
{
    const SafeStyleSheet safe = makeStyleSheetSafe(sheet, sheetFile);
    if (!safe.refused.empty()) {
        QString text = QStringLiteral("The style sheet %1 names images that could not be used; they are left out:\n")
                           .arg(QDir::toNativeSeparators(sheetFile));
        for (const UnreadableFile &f : safe.refused)
            text += QStringLiteral("\n%1 %2").arg(QDir::toNativeSeparators(f.file), f.reason);
        TarvoMsg::message(TarvoMsg::MsgWarning, text, nullptr);
    }
    return safe.text;
}
