#include "inivalues.h"

#include <QMetaType>
#include <QStringList>

namespace {

// What ends or carries a line, and what is skipped before one.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// One line of the file as QSettings cuts it: from `pos` on, blanks and
// comments skipped; a line break or a ';' ends it outside quotes, a
// backslash takes the next character (a line break too) into it.  Sets
// `start`, `length` and the first '=' outside quotes (-1: none) and moves
// `pos` past the line; false at the end of the bytes.
bool nextLine(const QByteArray &data, int &pos, int &start, int &length, int &equals)
{
    const int size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && isSpace(data.at(start)))
        ++start;
    int i = start;
    while (i < size) {
        char c = data.at(i);
        while (!isSpecial(c)) {
            if (++i == size)
                goto done;
            c = data.at(i);
        }
        ++i;
        if (c == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    length = i - start;
    return length > 0;
}

// A key or section name unescaped: '\' as '/', %XX and %UXXXX as the
// character they give; a '%' that gives none stays.
void appendUnescapedKey(const QByteArray &data, int from, int to, QString &out)
{
    int i = from;
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != '%' || i == to - 1) {
            out += QLatin1Char(c);
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (data.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits > to ? 0 : data.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(ushort(code));
        i = first + digits;
    }
}

void chopTrailingBlanks(QString &s, int limit)
{
    int n = s.size() - 1;
    while (n >= limit && (s.at(n) == QLatin1Char(' ') || s.at(n) == QLatin1Char('\t')))
        s.truncate(n--);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The value between `from` and `to` unescaped as QSettings unescapes it:
// its items when it is a list (a ',' outside quotes), else one item.
QStringList unescapedItems(const QByteArray &data, int from, int to)
{
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                    {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                    {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList items;
    QString item;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    int chopLimit = 0;
    bool skipBlanks = true;
    while (true) {
        if (skipBlanks) {
            while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
                ++i;
            skipBlanks = false;
        }
        chopLimit = item.size();
        bool again = false; // back to the top: the chop limit moves
        while (i < to && !again) {
            const char c = data.at(i);
            if (c == '\\') {
                ++i;
                if (i >= to)
                    goto end; // the last blanks stay
                const char e = data.at(i++);
                bool coded = false;
                for (const auto &code : codes) {
                    if (e == code[0]) {
                        item += QLatin1Char(code[1]);
                        coded = true;
                        break;
                    }
                }
                if (coded) {
                    again = true;
                    continue;
                }
                if (e == 'x' || (e >= '0' && e <= '7')) {
                    const bool hex = e == 'x';
                    if (hex && (i >= to || !isHexDigit(data.at(i)))) {
                        if (i >= to)
                            goto end;
                        chopLimit = item.size();
                        continue;
                    }
                    quint32 value = hex ? 0 : quint32(e - '0');
                    while (i < to) {
                        const char d = data.at(i);
                        if (hex ? !isHexDigit(d) : (d < '0' || d > '7'))
                            break;
                        value = hex ? (value << 4) + quint32(hexValue(d)) : (value << 3) + quint32(d - '0');
                        ++i;
                    }
                    item += QChar(ushort(value & 0xffff));
                    if (i >= to)
                        goto end;
                    again = true;
                    continue;
                }
                if ((e == '\n' || e == '\r') && i < to) {
                    const char next = data.at(i);
                    if ((next == '\n' || next == '\r') && next != e)
                        ++i;
                }
                // Any other escaped character is dropped.
                chopLimit = item.size();
                continue;
            }
            if (c == '"') {
                ++i;
                quoted = true;
                inQuotes = !inQuotes;
                if (!inQuotes) {
                    skipBlanks = true;
                    again = true;
                }
                continue;
            }
            if (c == ',' && !inQuotes) {
                if (!quoted)
                    chopTrailingBlanks(item, chopLimit);
                isList = true;
                items << item;
                item.clear();
                quoted = false;
                ++i;
                skipBlanks = true;
                again = true;
                continue;
            }
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            for (int k = i; k < j; ++k)
                item += QLatin1Char(data.at(k));
            i = j;
        }
        if (!again)
            break;
    }
    if (!quoted)
        chopTrailingBlanks(item, chopLimit);
end:
    if (isList) {
        items << item;
        return items;
    }
    return QStringList{item};
}

const QLatin1String kVariant("@Variant(");
const QLatin1String kDateTime("@DateTime(");

// The QDataStream form of a QVariant holding a QColor as QSettings writes
// it (stream version Qt 4.0, which has no null flag): the type as four
// bytes, the colour model as one, alpha, three components and a padding
// word as two each.
constexpr int kColorPayload = 4 + 1 + 5 * 2;

// "" when `value` (one item that unpacks) is a colour as QSettings writes
// one; else what it is.
QString notAColor(const QString &value)
{
    if (value.startsWith(kDateTime))
        return QStringLiteral("a stored date and time");
    const int payload = value.size() - kVariant.size() - 1;
    QByteArray bytes;
    for (int k = kVariant.size(); k < value.size() - 1; ++k) {
        const ushort u = value.at(k).unicode();
        if (u > 0xff)
            return QStringLiteral("a stored value holding a character past Latin-1 (U+%1)")
                .arg(u, 4, 16, QLatin1Char('0'));
        bytes += char(u);
    }
    if (payload < 4)
        return QStringLiteral("a stored value of %1 bytes, too short to name its type").arg(payload);
    const quint32 type = (quint32(uchar(bytes.at(0))) << 24) | (quint32(uchar(bytes.at(1))) << 16)
                         | (quint32(uchar(bytes.at(2))) << 8) | quint32(uchar(bytes.at(3)));
    if (type != QMetaType::QColor) {
        const char *name = type <= quint32(QMetaType::User) ? QMetaType::typeName(int(type)) : nullptr;
        return name ? QStringLiteral("a stored %1").arg(QLatin1String(name))
                    : QStringLiteral("a stored value of unknown type %1").arg(type);
    }
    // Its colour model is the reader's to judge: any byte there is read as
    // it stands.
    if (payload != kColorPayload)
        return QStringLiteral("a colour of %1 bytes, not %2").arg(payload).arg(kColorPayload);
    return QString();
}

qint64 lineOf(const QByteArray &data, int from, int to, qint64 line)
{
    for (int k = from; k < to; ++k) {
        const char c = data.at(k);
        if (c == '\n' || (c == '\r' && (k + 1 >= data.size() || data.at(k + 1) != '\n')))
            ++line;
    }
    return line;
}

// Whether `text` read as a value stands on a line of its own: after "k="
// it ends where it ends, and the line after it is a line of its own.
bool standsAlone(const QByteArray &text)
{
    const QByteArray line = QByteArrayLiteral("k=") + text + QByteArrayLiteral("\nz=1\n");
    int pos = 0, start = 0, length = 0, equals = 0;
    return nextLine(line, pos, start, length, equals) && start == 0 && equals == 1
           && length == 2 + text.size();
}

// The values of `data` that unpack and are no colour as QSettings writes
// one, with where their lines are.
struct Found
{
    RefusedIniValue value;
    int start;
    int length;
};

std::vector<Found> refusedValues(const QByteArray &data)
{
    std::vector<Found> found;
    QString section;
    int pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int start = 0, length = 0, equals = 0;
    int counted = 0;
    qint64 line = 1;
    while (nextLine(data, pos, start, length, equals)) {
        line = lineOf(data, counted, start, line);
        counted = start;
        if (data.at(start) == '[') {
            const int close = data.indexOf(']', start);
            QByteArray name = close == -1 || close >= start + length ? data.mid(start + 1, length - 1)
                                                                       : data.mid(start + 1, close - start - 1);
            name = name.trimmed();
            section.clear();
            if (name.compare("general", Qt::CaseInsensitive) != 0) {
                if (name.compare("%general", Qt::CaseInsensitive) == 0)
                    section = QString::fromLatin1(name.mid(1));
                else
                    appendUnescapedKey(name, 0, name.size(), section);
                section += QLatin1Char('/');
            }
            continue;
        }
        if (equals == -1)
            continue;
        const int end = start + length;
        const QStringList items = unescapedItems(data, equals + 1, end);
        QString why;
        bool unpacks = false;
        for (const QString &item : items)
            unpacks = unpacks || iniValueUnpacks(item);
        if (!unpacks)
            continue;
        if (items.size() > 1)
            why = QStringLiteral("a list holding a stored value");
        else
            why = notAColor(items.first());
        if (why.isEmpty())
            continue;
        int keyEnd = equals;
        while (keyEnd > start && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        Found f;
        f.value.key = section;
        appendUnescapedKey(data, start, keyEnd, f.value.key);
        f.value.line = line;
        f.value.words = why;
        int valueStart = equals + 1;
        while (valueStart < end && (data.at(valueStart) == ' ' || data.at(valueStart) == '\t'))
            ++valueStart;
        const QByteArray text = data.mid(valueStart, end - valueStart);
        if (standsAlone(text))
            f.value.text = text;
        f.start = start;
        f.length = length;
        found.push_back(f);
    }
    return found;
}

} // namespace

bool iniValueUnpacks(const QString &value)
{
    return (value.startsWith(kVariant) || value.startsWith(kDateTime)) && value.endsWith(QLatin1Char(')'));
}

QByteArray iniWithoutUnpackedValues(const QByteArray &bytes, std::vector<RefusedIniValue> *refused)
{
    QByteArray out = bytes;
    for (const Found &f : refusedValues(bytes)) {
        // Blanked but for its line breaks: the lines after it keep their numbers.
        char *line = out.data() + f.start;
        for (int k = 0; k < f.length; ++k)
            if (line[k] != '\n' && line[k] != '\r')
                line[k] = ' ';
        if (refused)
            refused->push_back(f.value);
    }
    return out;
}
