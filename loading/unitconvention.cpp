/*
 * Changes the pressure and temperature texts of a loaded model in place between two unit
 * conventions. Name and direction are checked first, so a refused call leaves the net untouched.
 * One pass then goes through nodes, edges, tBoxes and assembledSubnets, picks values by their
 * default unit and has convertValueText rewrite them. The function sets no mark in the net, so the
 * caller must see to it that the same direction is not applied twice.
 */
#include "unitconvention.h"

#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <QLatin1String>

int convertUnitConvention(const QString &name, const QString &direction, NetData &net)
{
    if (name.compare(QLatin1String("bresk"), Qt::CaseInsensitive) != 0)
        return -1;

    bool fromConvention;
    if (direction.compare(QLatin1String("from"), Qt::CaseInsensitive) == 0) {
        fromConvention = true;
        TarvoMsg::console(QStringLiteral("Converting FROM ") + name + QStringLiteral(" data now ..."));
    } else if (direction.compare(QLatin1String("to"), Qt::CaseInsensitive) == 0) {
        fromConvention = false;
        TarvoMsg::console(QStringLiteral("Converting TO ") + name + QStringLiteral(" data now ..."));
    } else {
        TarvoMsg::info(QStringLiteral("Direction ") + direction + QStringLiteral(" not known!"));
        return 1;
    }

    const QString bar = QStringLiteral("bar");
    const QString barg = QStringLiteral("barg");
    const QString kelvin = QStringLiteral("K");
    const QString celsius = QStringLiteral("C");
    const QLatin1String sourceSuffix(".source");

    QString companion;
    for (elements *container : {&net.nodes, &net.edges, &net.tBoxes, &net.assembledSubnets}) {
        for (auto &entry : *container) {
            element &ele = entry.second;
            for (auto &property : ele) {
                companion = property.first;
                companion += sourceSuffix;
                // The companion must sit in the same element: pset is converted only if
                // pset.source is there too.
                if (!findPtr(ele, companion))
                    continue;
                const QString unit = defaultUnitName(property.first);
                const QString *classUnit = nullptr;
                const QString *conventionUnit = nullptr;
                if (unit.compare(bar, Qt::CaseInsensitive) == 0) {
                    classUnit = &bar;
                    conventionUnit = &barg;
                } else if (unit.compare(kelvin, Qt::CaseInsensitive) == 0) {
                    classUnit = &kelvin;
                    conventionUnit = &celsius;
                } else {
                    // A property of another unit keeps its text even when it has a companion.
                    continue;
                }
                // Only the value changes, not the key, so the running loop over the element stays
                // valid. With "from", a temperature goes from C to K, 10 becoming 283.15; with
                // "to" the two units swap places.
                property.second = fromConvention
                    ? convertValueText(property.second, *conventionUnit, *classUnit, -1, -1)
                    : convertValueText(property.second, *classUnit, *conventionUnit, -1, -1);
            }
        }
    }

    TarvoMsg::console(QStringLiteral("Conversion finished!"));
    return 0;
}
