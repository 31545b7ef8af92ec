#pragma once
// Values as QSettings stores them in an INI file: "@Variant(...)" around a
// QDataStream form, crafted or written by Qt itself.

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QVariant>

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// What QSettings writes of `v` inside "@Variant(...)": its QDataStream form
// in the stream version QSettings uses for it.
inline QByteArray streamedVariant(const QVariant &v)
{
    QByteArray a;
    QDataStream s(&a, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_0);
    s << v;
    return a;
}

// The value text `prefix` + `payload` + ")", every byte a hex escape (each
// followed by a backslash or the closing parenthesis, so none runs on).
inline QByteArray storedValueText(const QByteArray &payload, const QByteArray &prefix = "@Variant(")
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out = prefix;
    out.reserve(out.size() + 4 * payload.size() + 1);
    for (const char c : payload) {
        out += "\\x";
        out += hex[uchar(c) >> 4];
        out += hex[uchar(c) & 15];
    }
    return out + ')';
}

// The stream of lists nested `depth` deep around one number.
inline QByteArray nestedListsStream(int depth)
{
    QByteArray out;
    const QByteArray level = bigEndian32(QMetaType::QVariantList) + bigEndian32(1);
    out.reserve(level.size() * depth + 8);
    for (int i = 0; i < depth; ++i)
        out += level;
    return out + bigEndian32(QMetaType::Int) + bigEndian32(5);
}
