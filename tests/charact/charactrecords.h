#pragma once
// Characteristic records of the fixture databases in tests/data/charact,
// built as the main window builds them: from an element of a small model.

#include "charact/tarvocharactdata.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvoenv.h"

#include <QMap>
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

// Fixture elements by a short key: their database file and properties.
//   T1, t1 (lower-case names), T1Z: T maps with the P1 drive (T1Z without one)
//   K1: a piston compressor without drive
//   P1, M1, E2 (E read as P), E3 (E read as M), S1a (S flag a), S3b (S
//   flag b): drive elements
//   P7, P7R: drives with seven temperature lines close together
struct RecordRecipe
{
    QString file;
    QStringList props;
};

inline RecordRecipe recordRecipe(const QString &key)
{
    static const QMap<QString, RecordRecipe> specs = {
        {"T1", {"fits.txt", {"name=C1", "type=c", "cchar=T1", "echar=P1"}}},
        {"t1", {"fits.txt", {"name=c1", "type=c", "cchar=t1", "echar=p1"}}},
        {"T1Z", {"fits.txt", {"name=C1", "type=c", "cchar=T1Z"}}},
        {"K1", {"piston.txt", {"name=C2", "type=c", "cchar=K1"}}},
        {"P1", {"fits.txt", {"name=D1", "type=d", "echar=P1"}}},
        {"M1", {"fitdrives.txt", {"name=D2", "type=d", "echar=M1"}}},
        {"E2", {"fitdrives.txt", {"name=D3", "type=d", "echar=E2"}}},
        {"E3", {"fitdrives.txt", {"name=D4", "type=d", "echar=E3"}}},
        {"S1a", {"fitdrives.txt", {"name=D5", "type=d", "echar=S1"}}},
        {"S3b", {"fitdrives.txt", {"name=D6", "type=d", "echar=S3"}}},
        {"P7", {"crowded.txt", {"name=D7", "type=d", "echar=P7"}}},
        {"P7R", {"crowded.txt", {"name=D8", "type=d", "echar=P7R"}}},
    };
    return specs.value(key);
}

// The record of a fixture element; null for an unknown key.
inline std::unique_ptr<TarvoCharactData> record(const QString &key)
{
    const RecordRecipe recipe = recordRecipe(key);
    if (recipe.file.isEmpty())
        return nullptr;
    return recordOf(recipe.file, recipe.props);
}

} // namespace CharactRecords
