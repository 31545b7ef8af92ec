#pragma once
// Characteristic records of the fixture databases in tests/data/charact,
// built as the main window builds them: from an element of a small model.

#include "charact/tarvocharactdata.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvoenv.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace CharactRecords {

inline QString fixture(const QString &file)
{
    return QStringLiteral(TARVO_TEST_DATA "/charact/") + file;
}

// An element from "key=value" texts.
inline element elementOf(const QStringList &props)
{
    element e;
    for (const QString &p : props) {
        const int eq = p.indexOf(QLatin1Char('='));
        e.insertUnique(p.left(eq), p.mid(eq + 1));
    }
    return e;
}

// The record of `ele` read from the fixture file; the readers' and fits'
// messages go to the log.
inline std::unique_ptr<TarvoCharactData> recordOf(const QString &file, const element &ele)
{
    static const NetData net;
    const bool quiet = quietMode();
    setQuietMode(true);
    auto d = std::make_unique<TarvoCharactData>(fixture(file), QStringLiteral("txtTARVO"), ele, net);
    setQuietMode(quiet);
    return d;
}

inline std::unique_ptr<TarvoCharactData> recordOf(const QString &file, const QStringList &props)
{
    return recordOf(file, elementOf(props));
}

} // namespace CharactRecords
