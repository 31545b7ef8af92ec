/*
 * Compiles each typed pattern once, only to test it, and collects one line per failure in input
 * order.
 */
#include "userpatterns.h"

#include <QRegExp>

QStringList invalidPatterns(const std::vector<NamedPattern> &patterns)
{
    QStringList lines;
    for (const NamedPattern &p : patterns) {
        if (p.pattern.isEmpty())
            continue;
        const QRegExp rx(p.pattern, Qt::CaseInsensitive, QRegExp::RegExp);
        if (rx.isValid())
            continue;
        // Passing the three texts in one arg() call keeps a "%2" typed inside a pattern from being
        // replaced.
        lines << QStringLiteral("The regular expression \"%1\" in \"%2\" is invalid (%3).")
                     .arg(p.pattern, p.name, rx.errorString());
    }
    return lines;
}
