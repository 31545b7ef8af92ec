/*
 * Fills the caller's map from property key to unit text out of a static table written the other
 * way round, each row giving one unit and the keys that carry it. The two loops at the end turn
 * every row into one map entry per key, so "pi" and "po" both lead to "[bar]". Entries of the map
 * under other keys are left alone.
 */
#include "units.h"

// The default unit of every property key with a physical meaning (140 keys),
// entered unit by unit in this order.
void fillBuiltinDefaultUnits(UnitMap &table)
{
    struct UnitRow
    {
        const char *unit;
        std::initializer_list<const char *> keys;
    };
    // An initializer_list does not own its elements; their arrays live as long as rows, here for
    // the whole run. Key lists copied out of a table with a shorter life would dangle.
    static const UnitRow rows[] = {
        {"[1]",
         {"x", "y", "residual", "active", "NLEN", "CONN", "passivityStatus", "numInFlow", "CMP_NODES",
          "CMP_EDGES", "re", "rel", "rfact", "eta", "etamin", "rho.rel", "diff_rho.rel", "z", "cmix",
          "cpA", "cpB", "cpC", "score", "vioB", "x_methane", "x_nitrogen", "x_carbon-dioxide",
          "x_ethane", "x_propane", "x_water", "x_hydrogen-sulfide", "x_hydrogen", "x_carbon-monoxide",
          "x_oxygen", "x_iso-butane", "x_n-butane", "x_iso-pentane", "x_n-pentane", "x_n-hexane",
          "x_n-heptane", "x_n-octane", "x_n-nonane", "x_n-decane", "x_helium", "x_argon"}},
        {"[bar]",
         {"pset", "pimin", "pomax", "pomin", "p.l", "p.u", "p.cl", "p.cu", "repd", "pi", "po", "spi",
          "spiset", "spo", "sposet", "p", "Pc", "diff_P", "P_in", "P_out", "pslope"}},
        {"[barg]", {"p.gauge"}},
        {"[1000Nm^3/h]",
         {"qset", "qmax", "mmax", "q.l", "q.u", "m.l", "m.u", "sm", "smset", "q", "q.out", "diff_q",
          "Q.residual"}},
        {"[t/h]", {"mset", "mt.out"}},
        {"[kg/s]", {"m", "m.out", "diff_M"}},
        {"[m^3/s]", {"sqvol", "qvol"}},
        {"[MW]",
         {"powset", "powermax", "powmaxdrive", "pow.l", "pow.u", "spow", "spowset", "powdrive", "perf",
          "cons", "consdrive", "pow.out", "power", "diff_power", "Pow.residual"}},
        {"[K]", {"tset", "tamb", "tsoil", "cto", "cvto", "t.l", "t.u", "t", "Tc", "diff_T", "tslope"}},
        {"[C]", {"t.degc"}},
        {"[m]", {"l", "d", "h", "hslope"}},
        {"[mm]", {"k"}},
        {"[m/s]", {"v"}},
        {"[W/m^2/K]", {"htc"}},
        {"[kJ/kg]", {"had", "w"}},
        {"[1/min]", {"rev", "revmin", "revmax"}},
        {"[kg/m^3]", {"rho"}},
        {"[MJ/mol]", {"Hm"}},
        {"[mol/kg]", {"muinv", "diff_muinv"}},
        {"[kWh/m^3]", {"cv", "diff_CV"}},
        {"[bar/km]", {"pslope_per_l"}},
        {"[kg]", {"mass"}},
        {"[Nm^3]", {"normvol"}},
        {"[%]", {"ES_output"}},
        {"[...]", {"ES_PV", "ES_SPEZ", "ES_PHEFF_OUT", "ES_Verh"}},
    };
    for (const UnitRow &row : rows) {
        const QString unit = QString::fromLatin1(row.unit);
        // insert_or_assign overwrites: a unit the map already holds for a listed key is replaced,
        // so units that differ from these defaults have to be entered after this call.
        for (const char *key : row.keys)
            table.insert_or_assign(QString::fromLatin1(key), unit);
    }
}
