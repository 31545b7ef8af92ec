/*
 * Reads one line into a name and a key-sorted list of members, and turns members back into text.
 * parse() clears the old state, tries parseInPlace() and falls back to parseDocument() when the
 * fast way is unsure, unless an open string already proves the line invalid. The fast way leaves
 * views into the caller's line and needs sortMembers() afterwards; the document way stores its
 * strings in m_owned and gets its order from QJsonObject. find() relies on that order, so both
 * ways must end with sorted, unique keys.
 */
#include "jsonline.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// JSON white space.
inline bool isSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII digits only, so the narrowing to char in scanNumber loses nothing.
inline bool isDigit(ushort c)
{
    return c >= '0' && c <= '9';
}

// The one ordering shared by sortMembers() and the binary search in find(); changing it in one
// place only would make lookups miss.
inline bool keyLess(const JsonLine::Member &a, const JsonLine::Member &b)
{
    return a.key.compare(b.key, Qt::CaseSensitive) < 0;
}

} // namespace

// The fewest significant digits that read back as the same double
// (std::to_chars, shortest round trip), written in the notation that
// QString::number(d, 'g', 16) chooses: an exponent only below 1e-4 and from
// 1e16 on, so one million is 1000000 and 72.726976 stays 72.726976.
QString JsonLine::numberText(double d)
{
    // Infinity and NaN have no digits for the splitting below, and zero has no leading non-zero
    // digit.
    if (d == 0 || !std::isfinite(d))
        return QString::number(d, 'g', 16);
    const bool negative = d < 0;
    // A shortest round-trip double needs at most 17 significant digits.
    char digits[20];
    int count = 0;
    int exp = 0;
    {
        char buf[48];
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        if (r.ec != std::errc())
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        // [-]d[.ddd]e(+|-)dd[d]
        const char *p = buf;
        // to_chars writes no terminating null, so the loops below are bounded by this end.
        const char *end = r.ptr;
        if (*p == '-')
            ++p;
        digits[count++] = *p++;
        if (*p == '.') {
            ++p;
            while (p < end && *p != 'e' && count < 17)
                digits[count++] = *p++;
        }
        if (p >= end || *p != 'e')
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        ++p;
        const bool negativeExponent = *p == '-';
        ++p;
        while (p < end)
            exp = exp * 10 + (*p++ - '0');
        if (negativeExponent)
            exp = -exp;
    }
    // Trailing zeros carry no value, but one digit must stay because the layouts below read
    // digits[0].
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char out[48];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // The value is d.ddd times ten to exp. 1e16 has exp 16 and becomes 1e+16; 0.0001 has exp -4
    // and is still written out in full.
    if (exp < -4 || exp >= 16) {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int i = 1; i < count; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'e';
        out[n++] = exp < 0 ? '-' : '+';
        int a = exp < 0 ? -exp : exp;
        // The exponent gets at least two digits, and a third only from 100 on: 1e-05, 1e+100.
        if (a >= 100) {
            out[n++] = char('0' + a / 100);
            a %= 100;
        }
        out[n++] = char('0' + a / 10);
        out[n++] = char('0' + a % 10);
    } else if (exp < 0) {
        out[n++] = '0';
        out[n++] = '.';
        // Writes -exp - 1 zeros after the point: 0.00012 has digits 12 and exp -4, so three zeros
        // precede the 12.
        for (int i = -1; i > exp; --i)
            out[n++] = '0';
        for (int i = 0; i < count; ++i)
            out[n++] = digits[i];
    } else {
        // The integer part takes exp + 1 digits, padded with zeros when the digits run out. For
        // 72.726976, exp is 1, so 72 goes before the point and the rest after it; for 1000000 the
        // single digit 1 is followed by six zeros.
        for (int i = 0; i <= exp; ++i)
            out[n++] = i < count ? digits[i] : '0';
        if (count > exp + 1) {
            out[n++] = '.';
            for (int i = exp + 1; i < count; ++i)
                out[n++] = digits[i];
        }
    }
    return QString::fromLatin1(out, n);
}

QString JsonLine::wrapped(QStringView line)
{
    QString text;
    text.reserve(int(line.size()) + 2);
    text += QLatin1Char('{');
    text.append(line.data(), int(line.size()));
    text += QLatin1Char('}');
    return text;
}

QString JsonLine::valueText(const Member &member)
{
    switch (member.kind) {
    case String:
        return member.text.toString();
    case Number:
        return numberText(member.number);
    case Other:
        break;
    }
    return QString();
}

const JsonLine::Member *JsonLine::find(QStringView key) const
{
    // Only the key of the probe is compared; its other fields are fillers.
    Member probe{key, Other, QStringView(), 0};
    const auto it = std::lower_bound(m_members.begin(), m_members.end(), probe, keyLess);
    if (it == m_members.end() || it->key.compare(key, Qt::CaseSensitive) != 0)
        return nullptr;
    return &*it;
}

JsonLine::Result JsonLine::parse(QStringView line)
{
    // Ends the life of all views and member pointers handed out for the previous line.
    m_members.clear();
    m_owned.clear();
    m_name = QStringView();
    m_usedDocument = false;
    switch (parseInPlace(line)) {
    case FastOk:
        // An empty property object, as in "a":{}, still leaves its name set.
        if (m_members.empty())
            return NoProperty;
        sortMembers();
        return Element;
    case FastNoElement:
        return NoElement;
    case FastUnsure:
        break;
    }
    // The fast way may have stopped halfway, so its partial name and members must go before the
    // document way adds its own.
    m_members.clear();
    m_name = QStringView();
    // A string left open is invalid JSON: no document is built for it (a
    // long line would cost its whole text again, twice).
    if (m_unterminated)
        return Invalid;
    return parseDocument(line);
}

// The in-place way takes only what it reads exactly as QJsonDocument does:
// one member whose value is an object of string, number and literal values,
// strings without escapes, control characters or surrogates, numbers in
// strict JSON form.  Everything else is left to the document.
JsonLine::Fast JsonLine::parseInPlace(QStringView line)
{
    const QChar *p = line.data();
    const qsizetype n = line.size();
    qsizetype i = 0;
    bool &unterminated = m_unterminated;
    unterminated = false;

    auto skipSpace = [&] {
        while (i < n && isSpace(p[i].unicode()))
            ++i;
    };
    auto scanString = [&](QStringView &out) {
        ++i; // opening quote
        const qsizetype start = i;
        for (; i < n; ++i) {
            const ushort c = p[i].unicode();
            if (c == '"') {
                out = QStringView(p + start, i - start);
                ++i;
                return true;
            }
            // Leaves unterminated false: an escape may hide a quote, so this scan cannot tell
            // where the string ends and the document has to decide.
            if (c < 0x20 || c == '\\' || (c >= 0xD800 && c < 0xE000))
                return false;
        }
        // No closing quote, and no escape that could have hidden one: the
        // string runs past the end of the line, whatever else the line holds.
        unterminated = true;
        return false;
    };
    auto scanLiteral = [&](const char *word) {
        qsizetype k = 0;
        // A mismatch leaves i untouched, so the caller can try the next word at the same place.
        for (; word[k]; ++k)
            if (i + k >= n || p[i + k].unicode() != ushort(word[k]))
                return false;
        i += k;
        return true;
    };
    auto scanNumber = [&](double &out) {
        const qsizetype start = i;
        bool isInt = true;
        bool nonZero = false;
        if (p[i].unicode() == '-')
            ++i;
        // A leading zero stands alone: for 012 the scan stops after the 0, and the caller then
        // meets a 1 where it needs a comma or brace and gives up.
        if (i < n && p[i].unicode() == '0') {
            ++i;
        } else if (i < n && p[i].unicode() >= '1' && p[i].unicode() <= '9') {
            // Remembers a non-zero digit in the mantissa, so that a result of 0 can later be told
            // apart from a true zero.
            nonZero = true;
            while (i < n && isDigit(p[i].unicode()))
                ++i;
        } else {
            return false;
        }
        if (i < n && p[i].unicode() == '.') {
            isInt = false;
            ++i;
            if (i >= n || !isDigit(p[i].unicode()))
                return false;
            for (; i < n && isDigit(p[i].unicode()); ++i)
                nonZero = nonZero || p[i].unicode() != '0';
        }
        if (i < n && (p[i].unicode() == 'e' || p[i].unicode() == 'E')) {
            isInt = false;
            ++i;
            if (i < n && (p[i].unicode() == '+' || p[i].unicode() == '-'))
                ++i;
            if (i >= n || !isDigit(p[i].unicode()))
                return false;
            while (i < n && isDigit(p[i].unicode()))
                ++i;
        }
        const qsizetype len = i - start;
        char buf[48];
        // Longer numbers do not fit the buffer and go to the document.
        if (len >= qsizetype(sizeof buf))
            return false;
        for (qsizetype k = 0; k < len; ++k)
            buf[k] = char(p[start + k].unicode());
        bool ok = false;
        // As the document does: an integer that fits 64 bits is read as one.
        if (isInt) {
            // An integer too large for 64 bits fails here and falls through to the conversion as a
            // double.
            long long v = 0;
            const auto r = std::from_chars(buf, buf + len, v);
            ok = r.ec == std::errc() && r.ptr == buf + len;
            if (ok) {
                out = double(v);
                return true;
            }
        }
        double d = 0;
        const auto r = std::from_chars(buf, buf + len, d);
        ok = r.ec == std::errc() && r.ptr == buf + len;
        // Overflow, underflow to zero and subnormal results are left to the document, since
        // conversions may differ at the edge of the range.
        if (!ok || !std::isfinite(d) || (d == 0 && nonZero)
            || std::fpclassify(d) == FP_SUBNORMAL)
            return false;
        out = d;
        return true;
    };

    skipSpace();
    // A blank line stands for an empty object, so no document is needed.
    if (i == n)
        return FastNoElement;
    if (p[i].unicode() != '"' || !scanString(m_name))
        return FastUnsure;
    skipSpace();
    if (i == n || p[i].unicode() != ':')
        return FastUnsure;
    ++i;
    skipSpace();
    if (i == n || p[i].unicode() != '{')
        return FastUnsure;
    ++i;
    skipSpace();
    if (i < n && p[i].unicode() == '}') {
        ++i;
    } else {
        for (;;) {
            if (i == n || p[i].unicode() != '"')
                return FastUnsure;
            Member m{QStringView(), Other, QStringView(), 0};
            if (!scanString(m.key))
                return FastUnsure;
            skipSpace();
            if (i == n || p[i].unicode() != ':')
                return FastUnsure;
            ++i;
            skipSpace();
            if (i == n)
                return FastUnsure;
            const ushort c = p[i].unicode();
            if (c == '"') {
                m.kind = String;
                if (!scanString(m.text))
                    return FastUnsure;
            } else if (c == '-' || isDigit(c)) {
                m.kind = Number;
                if (!scanNumber(m.number))
                    return FastUnsure;
            } else if (!(scanLiteral("true") || scanLiteral("false") || scanLiteral("null"))) {
                return FastUnsure;
            }
            m_members.push_back(m);
            skipSpace();
            if (i == n)
                return FastUnsure;
            if (p[i].unicode() == ',') {
                ++i;
                // The loop start demands a quote next, so a trailing comma before the closing
                // brace ends as FastUnsure.
                skipSpace();
                continue;
            }
            if (p[i].unicode() == '}') {
                ++i;
                break;
            }
            return FastUnsure;
        }
    }
    skipSpace();
    // A further member of the line, or anything else: the document decides.
    return i == n ? FastOk : FastUnsure;
}

void JsonLine::sortMembers()
{
    const size_t n = m_members.size();
    if (n < 2)
        return;
    // Stable: of equal keys the last one stays, as in a document.
    if (n <= 32) {
        // Insertion sort for short lists, without the temporary buffer stable_sort may allocate.
        // The strict comparison never moves a member past an equal key, which keeps the order of
        // duplicates.
        for (size_t i = 1; i < n; ++i) {
            Member m = m_members[i];
            size_t j = i;
            while (j > 0 && keyLess(m, m_members[j - 1])) {
                m_members[j] = m_members[j - 1];
                --j;
            }
            m_members[j] = m;
        }
    } else {
        std::stable_sort(m_members.begin(), m_members.end(), keyLess);
    }
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        // Skips a member whose successor has the same key. From a=1, b=2, a=3 the sort gives a=1,
        // a=3, b=2, and a=3, b=2 remain. Since out never passes i, compacting in place is sound.
        if (i + 1 < n && m_members[i].key == m_members[i + 1].key)
            continue;
        m_members[out++] = m_members[i];
    }
    m_members.resize(out);
}

JsonLine::Result JsonLine::parseDocument(QStringView line)
{
    m_usedDocument = true;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped(line).toUtf8());
    if (doc.isEmpty())
        return Invalid;
    const QJsonObject top = doc.object();
    if (top.isEmpty())
        return NoElement;
    // First in key order, not in the text: with top-level members b and a, the element is a, and
    // the other is ignored.
    const auto first = top.constBegin();
    // key() returns a temporary, so the string is stored before a view is taken. Appending to a
    // deque leaves its existing elements in place, so earlier views stay valid.
    m_owned.push_back(first.key());
    m_name = m_owned.back();
    const QJsonValue value = first.value();
    if (!value.isObject())
        return NoProperty;
    const QJsonObject props = value.toObject();
    if (props.isEmpty())
        return NoProperty;
    m_members.reserve(size_t(props.size()));
    for (auto it = props.constBegin(); it != props.constEnd(); ++it) {
        // Booleans, null, arrays and nested objects keep the kind Other, and valueText() gives an
        // empty string for them.
        Member m{QStringView(), Other, QStringView(), 0};
        m_owned.push_back(it.key());
        m.key = m_owned.back();
        const QJsonValue v = it.value();
        if (v.isString()) {
            m.kind = String;
            m_owned.push_back(v.toString());
            m.text = m_owned.back();
        } else if (v.isDouble()) {
            m.kind = Number;
            m.number = v.toDouble();
        }
        m_members.push_back(m);
    }
    return Element;
}
