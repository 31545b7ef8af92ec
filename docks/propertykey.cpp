/*
 * Recognises a pattern that is a literal key between anchors, by plain character checks.
 */
#include "propertykey.h"

QString exactKeyOf(const QString &pattern)
{
    if (pattern.size() < 3 || !pattern.startsWith(QLatin1Char('^'))
        || !pattern.endsWith(QLatin1Char('$')))
        return QString();
    const QString key = pattern.mid(1, pattern.size() - 2);
    for (const QChar c : key) {
        const ushort u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                          || u == '_' || u == '-';
        // A character such as "." is an operator in a regular expression, so "^a.b$" names no
        // single key.
        if (!word)
            return QString();
    }
    return key;
}
