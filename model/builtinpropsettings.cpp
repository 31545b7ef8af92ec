// Built-in property settings: minimum, default and maximum or allowed values.
#include "netlistproperties.h"

namespace {

// One explicit setting; a null pointer leaves that map alone.
struct PropSettingRow {
    const char *key;
    const char *min;
    const char *def;
    // Either a numeric limit such as 150 or a comma-separated list of words such as
    // free,generic,advanced; both end up in propMaxima as plain text.
    const char *max;
};

// Keys are distinct; of two rows with the same key the later one would win.
const PropSettingRow propSettingRows[] = {
    {"state", nullptr, "OFF", "r:M,PI,PO,BP|OFF,ON"},
    {"mode", nullptr, "OFF", "c:M,PI,PO,QVOL,follow,qfollow,MAX,BP,OFF,ON"},
    {"model", nullptr, "free", "free,generic,advanced"},
    {"pset", nullptr, "50", "150"},
    {"qset", "-5000", "100", "5000"},
    {"powset", "-50000", "1000", "50000"},
    {"tset", "-50.0", "10.0", "50.0"},
    {"tamb", "-50.0", "10.0", "50.0"},
    {"tsoil", "-50.0", "10.0", "50.0"},
    {"l", "1e-4", "1000", "100000"},
    {"d", "1e-4", "0.9", "3.0"},
    {"k", "1e-4", "0.3", "3.0"},
    {"h", "-1000", "0", "5000"},
    {"qmax", nullptr, "10000", "10000"},
    {"mmax", nullptr, "10000", "10000"},
    {"powermax", nullptr, "120", "200"},
    {"powmaxdrive", nullptr, "120", "200"},
    {"pimin", nullptr, "0", "1000"},
    {"pomax", nullptr, "1000", "1000"},
    {"pomin", nullptr, "0", "1000"},
    {"p.l", nullptr, "0", "90"},
    {"p.u", nullptr, "100", "200"},
    {"pi", nullptr, "50", "100"},
    {"po", nullptr, "70", "200"},
    {"m.l", "-1000000", nullptr, nullptr},
    {"m.u", "-1000000", nullptr, nullptr},
    {"pow.l", "-1000000", nullptr, nullptr},
    {"pow.u", "-1000000", nullptr, nullptr},
    {"q.l", "-1000000", nullptr, nullptr},
    {"q.u", "-1000000", nullptr, nullptr},
    {"spi", "-2", nullptr, nullptr},
    {"spiset", "-2", nullptr, nullptr},
    {"spo", "-2", nullptr, nullptr},
    {"sposet", "-2", nullptr, nullptr},
    {"re", nullptr, "0", "10"},
    {"rel", nullptr, "0", "100"},
    {"repd", nullptr, "0", "100"},
    {"rfact", "-1000", "1", "1000"},
    {"sm", nullptr, "500", nullptr},
    {"spow", nullptr, "5000", nullptr},
    {"sqvol", nullptr, "2", "100"},
    {"cto", "-50.0", "150.0", "150.0"},
    {"cvto", "-50.0", "-50.0", "150.0"},
};

// Settings that take the text another entry holds at that moment, in order:
// target key, source key.
struct CopyRow {
    const char *target;
    const char *source;
};

// Order matters: spi must have its 50 from pset before spiset takes it from spi, and likewise spo
// before sposet. sm and spow keep the defaults of their own rows, 500 and 5000, which smset and
// spowset then take over.
const CopyRow defaultCopies[] = {
    {"spi", "pset"}, {"spo", "pset"}, {"spiset", "spi"},
    {"sposet", "spo"}, {"smset", "sm"}, {"spowset", "spow"},
};

// Here sm and spow are targets as well: sm takes 5000 from qset and hands it to smset, spow takes
// 50000 from powset and hands it to spowset.
const CopyRow maximumCopies[] = {
    {"spi", "pset"},   {"spo", "pset"}, {"spiset", "spi"}, {"sposet", "spo"},
    {"sm", "qset"},    {"smset", "sm"}, {"spow", "powset"}, {"spowset", "spow"},
};

// Reads and writes the same map, so a row sees what earlier rows have written. A source without an
// entry is skipped and leaves the target as it was; otherwise an existing target is overwritten.
void copyEntries(NetListProperties::NameMap &map, const CopyRow *begin, const CopyRow *end)
{
    for (const CopyRow *row = begin; row != end; ++row) {
        const auto source = map.find(QString::fromLatin1(row->source));
        if (source != map.end())
            map[QString::fromLatin1(row->target)] = source->second;
    }
}

} // namespace

// Rebuilds the three maps from nothing, so entries set before the call are lost. The table must be
// stored before the copies run, because they read its entries. Minima are not copied: spiset has
// its own -2, while smset and spowset get none.
void NetListProperties::initUserPropMaps()
{
    propMinima.clear();
    propMaxima.clear();
    propDefaults.clear();

    propMaxima[QStringLiteral("vis")] = QStringLiteral("AUTO,ON,OFF");
    propDefaults[QStringLiteral("vis")] = QStringLiteral("AUTO");

    for (const PropSettingRow &row : propSettingRows) {
        const QString key = QString::fromLatin1(row.key);
        if (row.min)
            propMinima[key] = QString::fromLatin1(row.min);
        if (row.def)
            propDefaults[key] = QString::fromLatin1(row.def);
        if (row.max)
            propMaxima[key] = QString::fromLatin1(row.max);
    }

    copyEntries(propDefaults, std::begin(defaultCopies), std::end(defaultCopies));
    copyEntries(propMaxima, std::begin(maximumCopies), std::end(maximumCopies));
}
