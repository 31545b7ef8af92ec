#pragma once
// Helpers shared by the parts of TarvoCharactData (reader, checks and
// messages, fits and evaluators, the record).  Not for use outside them.

#include <QChar>
#include <QLatin1String>
#include <QString>

namespace CharactDetail {

inline bool equalsNoCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// True when `type` begins with `letter`, without regard to case.
inline bool isLetter(const QString &type, char letter)
{
    return !type.isEmpty() && type.at(0).toUpper() == QLatin1Char(letter);
}

// True when the name begins with a drive letter (P, M, E, S), without
// regard to case.
inline bool isKnownDriveLetter(const QString &name)
{
    return isLetter(name, 'P') || isLetter(name, 'M') || isLetter(name, 'E') || isLetter(name, 'S');
}

} // namespace CharactDetail
