/*
 * Helpers for text, paths, windows and the desktop. The text and path-prefix functions work on
 * their arguments alone, while findSubassembliesDir keeps its last question and answer in statics
 * behind a mutex. cascadeWindow and waitCursor act on the running application's widgets and cursor
 * and so belong on the GUI thread. useComma reads the setting that valueWithDecimalComma takes as
 * a parameter, so a caller can read it once for many values.
 */
#include "utilities.h"

#include "tarvoenv.h"
#include "tarvogeneralprops.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <algorithm>

QString filePlace(const QString &file, qint64 line)
{
    if (file.isEmpty())
        return QString();
    return QStringLiteral(" (%1:%2)").arg(file).arg(line);
}

QString quotedInput(QStringView text, qsizetype maxChars, qsizetype wholeLength)
{
    // The default of -1 ends here too, so the reported length is never below that of `text`.
    if (wholeLength < text.size())
        wholeLength = text.size();
    qsizetype shown = std::min(text.size(), std::max<qsizetype>(maxChars, 0));
    // A cut between the two halves of a surrogate pair drops the first half.
    if (shown < text.size() && shown > 0 && text[shown - 1].isHighSurrogate())
        --shown;
    QString out;
    out.reserve(int(shown) + 24);
    for (qsizetype i = 0; i < shown; ++i) {
        const ushort c = text[i].unicode();
        if (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0)) {
            out += QChar(c);
            continue;
        }
        switch (c) {
        case 0: out += QLatin1String("\\0"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        default:
            out += QLatin1String("\\x");
            // Two digits are enough, as only codes below 0xa0 get here: 7 gives \x07, 27 gives
            // \x1b.
            out += QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
            break;
        }
    }
    // Measured against the whole length, so a `text` shown in full still gets the ending when it
    // is just the beginning of a longer input.
    if (shown < wholeLength)
        out += QStringLiteral("\u2026 (%1 characters)").arg(wholeLength);
    return out;
}

void cleanCsvField(QString &field)
{
    field = field.trimmed();
    if (!field.isEmpty() && (field.front() == QLatin1Char('"') || field.front() == QLatin1Char('\'')))
        field.remove(0, 1);
    // Tests what the first removal left, so a lone quote character ends as an empty field. Blanks
    // inside the quotes stay.
    if (!field.isEmpty() && (field.back() == QLatin1Char('"') || field.back() == QLatin1Char('\'')))
        field.chop(1);
}

void replaceInParentheses(QString &text, QChar from, QChar to)
{
    bool inside = false;
    const int n = text.size();
    QChar *data = nullptr;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            inside = true;
        } else if (c == QLatin1Char(')')) {
            // The first ")" ends the replacing at any depth: with "," to ";", "f(a,(b),c)" becomes
            // "f(a;(b),c)". An unclosed "(" lasts to the end of the text.
            inside = false;
        } else if (inside && c == from) {
            if (!data)
                data = text.data(); // detach only when something changes
            data[i] = to;
        }
    }
}

bool isInvalidName(const QString &name)
{
    // The character class lists both letter cases itself. Matching is kept
    // case-sensitive so that Unicode case folding cannot let characters such
    // as the Kelvin sign or the long s pass for k and s.
    static const QRegularExpression allowed(
        QStringLiteral("\\A(?:[-A-Za-z0-9\\|_\\+\\*\\^\\/]+)\\z"));
    // An empty name is invalid, since the pattern needs at least one character, and \z refuses a
    // trailing line break.
    return !allowed.match(name).hasMatch();
}

QString findSubassembliesDir(const QString &dir)
{
    // Remembered for the whole run. The lock also keeps a late call from a
    // worker thread from racing with the GUI thread.
    static QMutex mutex;
    static QString lastDir = QStringLiteral("NONE");
    static QString lastResult;

    QMutexLocker lock(&mutex);
    // A failed search is remembered as well, so a folder created later is found only after another
    // dir was asked for.
    if (QDir(dir) == QDir(lastDir))
        return lastResult;
    lastDir = dir;

    static const char *const ups[] = {"/../", "/../../", "/../../../"};
    for (const char *up : ups) {
        const QString candidate = dir + QLatin1String(up) + QStringLiteral("net_subassemblies/");
        const QDir d(candidate);
        if (d.exists()) {
            lastResult = QDir::cleanPath(d.absolutePath());
            qInfo() << "net_subassemblies found, using" << lastResult;
            return lastResult;
        }
    }
    qWarning() << "Could not find net_subassemblies folder!";
    lastResult = dir;
    return lastResult;
}

void cascadeWindow(QWidget *widget, bool force, QPoint offset)
{
    if (!widget)
        return;
    const QString key = widget->windowTitle().left(4);
    QPoint kept;
    int largest = 0;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (!w->windowTitle().startsWith(key, Qt::CaseSensitive))
            continue;
        const QPoint p = w->pos();
        // Distance is |x| + |y| from the origin: (300, 200) with 500 beats (400, 50) with 450. On
        // a tie the first window found stays.
        const int len = p.manhattanLength();
        if (len > largest) {
            largest = len;
            kept = p;
        }
    }
    if (largest == 0 && !force)
        return;
    qDebug() << "moving from" << widget->pos();
    // When forced without a neighbour, `kept` is still (0, 0) and the window lands at `offset`
    // itself.
    widget->move(kept + offset);
    qDebug() << "to" << widget->pos();
}

std::unique_ptr<QObject> waitCursor(Qt::CursorShape shape)
{
    std::unique_ptr<QObject> guard(new QObject);
    // Qt stacks override cursors, so each set needs one restore, which the guard's destruction
    // brings. A caller that drops the returned guard loses the cursor at once.
    QObject::connect(guard.get(), &QObject::destroyed, [] { QGuiApplication::restoreOverrideCursor(); });
    QGuiApplication::setOverrideCursor(QCursor(shape));
    return guard;
}

void openHelpPage(const QString &page, const QString &fragment)
{
    // fromLocalFile gives a valid file URL for an absolute path ("/opt/..."),
    // where prefixing "file:///" would produce four slashes.
    QUrl url = QUrl::fromLocalFile(homeDir() + QStringLiteral("/docs/html") + QLatin1Char('/') + page);
    // Set separately because fromLocalFile takes a "#" in the path as part of the file name.
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
}

QStringList subnetPathPrefixes(const QString &path)
{
    QStringList prefixes;
    int p = path.indexOf(QLatin1Char('|'));
    // Stops at a leading or a final bar: "|a|b" gives nothing, "a|b|" gives just "a". Empty parts
    // in the middle count, so "a||b" gives "a" and "a|".
    while (p >= 1 && p < path.size() - 1) {
        prefixes.append(path.left(p));
        p = path.indexOf(QLatin1Char('|'), p + 1);
    }
    return prefixes;
}

QStringList splitPathPrefixes(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('|'), Qt::SkipEmptyParts, Qt::CaseSensitive);
    QStringList prefixes;
    if (parts.size() < 2)
        return prefixes;
    QString joined = parts.first();
    prefixes.append(joined);
    // Leaves out the last part, which would complete the path. As empty parts were skipped,
    // "|a||b" gives just "a", unlike in subnetPathPrefixes.
    for (int i = 1; i < parts.size() - 1; ++i) {
        joined += QLatin1Char('|') + parts.at(i);
        prefixes.append(joined);
    }
    return prefixes;
}

bool useComma()
{
    return tarvoGeneralProps::get(QStringLiteral("use comma")) == QLatin1String("1");
}

QString valueWithDecimalComma(const QString &value, bool comma)
{
    if (!comma || !value.contains(QLatin1Char('.')))
        return value;
    // A number as the program writes and reads numbers (C locale, blanks
    // around it allowed).
    bool number = false;
    value.toDouble(&number);
    if (!number)
        return value;
    QString text = value;
    // A text that passed as a number holds a single point, so this changes one character.
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}
