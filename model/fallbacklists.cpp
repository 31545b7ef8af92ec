// The built-in fallback lists of the metadata catalogue: node and edge
// quantities that are always offered, and geometry and result parameters that
// are added when the attribute table lacks them.  Each list is built once, on
// first use, and never changes.

#include "netmetadata.h"

// 44 members.
const QStringList &fallbackEdgeFunctions()
{
    // D, L and k also stand in fallbackGeomParms(), cto and cvto occur in no other list here, and
    // the remaining 39 have a counterpart in fallbackResultParms(). Five of those differ in letter
    // case: Q, Had, Qr, Hslope and diff_q stand there as q, had, QR, hslope and diff_Q. Comparing
    // the lists therefore has to ignore case, while QStringList::contains() respects it unless
    // told otherwise. Whoever adds or removes an entry must also correct the member count above
    // the function.
    static const QStringList list = {
        QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("Q"),
        QStringLiteral("diff_M"), QStringLiteral("residual"), QStringLiteral("CONN"), QStringLiteral("active"), QStringLiteral("res_f"),
        QStringLiteral("res_dx"), QStringLiteral("CMP_EDGES"), QStringLiteral("cto"), QStringLiteral("cvto"), QStringLiteral("Had"),
        QStringLiteral("qvol"), QStringLiteral("eta"), QStringLiteral("etamin"), QStringLiteral("rev"), QStringLiteral("revmin"),
        QStringLiteral("revmax"), QStringLiteral("Perf"), QStringLiteral("Cons"), QStringLiteral("Qr"), QStringLiteral("pslope"),
        QStringLiteral("pslope_per_l"), QStringLiteral("tslope"), QStringLiteral("power"), QStringLiteral("diff_power"), QStringLiteral("diff_q"),
        QStringLiteral("v"), QStringLiteral("score"), QStringLiteral("Hslope"), QStringLiteral("mass"), QStringLiteral("normvol"),
        QStringLiteral("pdiv_errP"), QStringLiteral("pdiv_errT"), QStringLiteral("pdiv_n_suggested"), QStringLiteral("ES_PV"), QStringLiteral("ES_SPEZ"),
        QStringLiteral("ES_PHEFF_OUT"), QStringLiteral("ES_Verh"), QStringLiteral("ES_state"), QStringLiteral("ES_output")};
    // Callers share the one static list, and the reference is valid until static objects are
    // destroyed at program exit. If several threads make the first call together, one builds the
    // list and the others wait, as C++ guarantees for local statics.
    return list;
}

// 64 members.
const QStringList &fallbackNodeFunctions()
{
    // The 21 x_ names have the same spelling and order as in fallbackResultParms(), so a change to
    // one list usually concerns the other. P, T and W stand there in lower case. X, Y and H are
    // geometry parameters as well, while pin, MSET, QSET, POWSET, PSET and TSET are in neither of
    // those lists. Cons and Perf are also edge quantities, so a name alone does not tell whether
    // it belongs to a node or an edge.
    static const QStringList list = {
        QStringLiteral("pin"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("MSET"), QStringLiteral("QSET"),
        QStringLiteral("POWSET"), QStringLiteral("Pow.residual"), QStringLiteral("q.residual"), QStringLiteral("P"), QStringLiteral("P.gauge"),
        QStringLiteral("T.degC"), QStringLiteral("PSET"), QStringLiteral("TSET"), QStringLiteral("H"), QStringLiteral("Q.out"),
        QStringLiteral("pow.out"), QStringLiteral("cv"), QStringLiteral("rho.rel"), QStringLiteral("rho"), QStringLiteral("diff_P"),
        QStringLiteral("diff_T"), QStringLiteral("diff_muinv"), QStringLiteral("diff_CV"), QStringLiteral("diff_rho.rel"), QStringLiteral("muinv"),
        QStringLiteral("cmix"), QStringLiteral("Hm"), QStringLiteral("cpA"), QStringLiteral("cpB"), QStringLiteral("cpC"),
        QStringLiteral("Cons"), QStringLiteral("Perf"), QStringLiteral("passivityStatus"), QStringLiteral("numInFlow"), QStringLiteral("CMP_NODES"),
        QStringLiteral("NLEN"), QStringLiteral("W"), QStringLiteral("z"), QStringLiteral("Tc"), QStringLiteral("Pc"),
        QStringLiteral("GERG2008DLL_frac"), QStringLiteral("GERG2008DLL_proximity"), QStringLiteral("x_methane"), QStringLiteral("x_nitrogen"), QStringLiteral("x_carbon-dioxide"),
        QStringLiteral("x_ethane"), QStringLiteral("x_propane"), QStringLiteral("x_water"), QStringLiteral("x_hydrogen-sulfide"), QStringLiteral("x_hydrogen"),
        QStringLiteral("x_carbon-monoxide"), QStringLiteral("x_oxygen"), QStringLiteral("x_iso-butane"), QStringLiteral("x_n-butane"), QStringLiteral("x_iso-pentane"),
        QStringLiteral("x_n-pentane"), QStringLiteral("x_n-hexane"), QStringLiteral("x_n-heptane"), QStringLiteral("x_n-octane"), QStringLiteral("x_n-nonane"),
        QStringLiteral("x_n-decane"), QStringLiteral("x_helium"), QStringLiteral("x_argon"), QStringLiteral("T")};
    // A caller that wants to sort or extend the list works on a copy. Copying is cheap because
    // QStringList shares its data until the first change, and that change detaches the copy and
    // leaves the static list as it is.
    return list;
}

// 47 members.
const QStringList &fallbackGeomParms()
{
    // The entries are not in alphabetical order, so a copy must be sorted without regard to case
    // before CSVProperties::sortedContains() may search it. A bisection of the 47 entries as they
    // stand would begin at index 23, GeoLat, and look for type behind it, although type is at
    // index 9. The four vis. names count as geometry here. No entry occurs in
    // fallbackResultParms(), not even in another letter case.
    static const QStringList list = {
        QStringLiteral("D"), QStringLiteral("H"), QStringLiteral("k"), QStringLiteral("L"), QStringLiteral("name"),
        QStringLiteral("node1"), QStringLiteral("node2"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("type"),
        QStringLiteral("htc"), QStringLiteral("compressor"), QStringLiteral("driven"), QStringLiteral("drive"), QStringLiteral("Web"),
        QStringLiteral("Bez"), QStringLiteral("KTyp"), QStringLiteral("nVNB"), QStringLiteral("aFNB"), QStringLiteral("EIC"),
        QStringLiteral("MG"), QStringLiteral("Zuornd"), QStringLiteral("Des"), QStringLiteral("GeoLat"), QStringLiteral("GeoLong"),
        QStringLiteral("AnLNum"), QStringLiteral("LNum"), QStringLiteral("LName"), QStringLiteral("PNPipe"), QStringLiteral("Autom"),
        QStringLiteral("Eig"), QStringLiteral("NEPID18"), QStringLiteral("UmstJ"), QStringLiteral("UmstBer"), QStringLiteral("Schemaplan"),
        QStringLiteral("UmstSchr"), QStringLiteral("UmstTag"), QStringLiteral("Update"), QStringLiteral("NurPlan"), QStringLiteral("ModVar"),
        QStringLiteral("IJahr"), QStringLiteral("vis.prop"), QStringLiteral("vis.zoom"), QStringLiteral("element"), QStringLiteral("subnet"),
        QStringLiteral("vis.layer"), QStringLiteral("vis.layerhidden")};
    // Should building the list throw, for instance for lack of memory, the static stays
    // uninitialised and the next call tries again.
    return list;
}

// 128 members.
const QStringList &fallbackResultParms()
{
    // No two entries differ only in letter case, and additions should keep it so: P beside p, or
    // Qr beside QR, would be one and the same key for the case-insensitive lookups of the
    // attribute catalogue. Similar names such as prat and P_ratio, dT and diff_T, or mt and mt.out
    // are separate entries and do not stand in for each other.
    static const QStringList list = {
        QStringLiteral("m"), QStringLiteral("p"), QStringLiteral("p.gauge"), QStringLiteral("pslope"), QStringLiteral("pslope_per_l"),
        QStringLiteral("hslope"), QStringLiteral("q"), QStringLiteral("q.out"), QStringLiteral("q.residual"), QStringLiteral("t"),
        QStringLiteral("t.degC"), QStringLiteral("tslope"), QStringLiteral("pow.out"), QStringLiteral("power"), QStringLiteral("pow.residual"),
        QStringLiteral("cv"), QStringLiteral("rho.rel"), QStringLiteral("m.out"), QStringLiteral("mt.out"), QStringLiteral("mass"),
        QStringLiteral("normvol"), QStringLiteral("residual"), QStringLiteral("v"), QStringLiteral("w"), QStringLiteral("muinv"),
        QStringLiteral("rho"), QStringLiteral("z"), QStringLiteral("cmix"), QStringLiteral("diff_M"), QStringLiteral("diff_Q"),
        QStringLiteral("diff_P"), QStringLiteral("diff_T"), QStringLiteral("diff_muinv"), QStringLiteral("diff_CV"), QStringLiteral("diff_power"),
        QStringLiteral("diff_rho.rel"), QStringLiteral("CB_info"), QStringLiteral("solver_info"), QStringLiteral("CONN"), QStringLiteral("active"),
        QStringLiteral("res_f"), QStringLiteral("res_dx"), QStringLiteral("NLEN"), QStringLiteral("CMP_NODES"), QStringLiteral("CMP_EDGES"),
        QStringLiteral("CMP_SUBS"), QStringLiteral("passivityStatus"), QStringLiteral("score"), QStringLiteral("xscore"), QStringLiteral("vioB"),
        QStringLiteral("numInFlow"), QStringLiteral("Tc"), QStringLiteral("Pc"), QStringLiteral("cpA"), QStringLiteral("cpB"),
        QStringLiteral("cpC"), QStringLiteral("Hm"), QStringLiteral("dT"), QStringLiteral("mdrive"), QStringLiteral("Perf"),
        QStringLiteral("had"), QStringLiteral("rev"), QStringLiteral("eta"), QStringLiteral("qmin"), QStringLiteral("mt"),
        QStringLiteral("prat"), QStringLiteral("pdif"), QStringLiteral("Powdrive"), QStringLiteral("Cons"), QStringLiteral("Consdrive"),
        QStringLiteral("etamin"), QStringLiteral("revmin"), QStringLiteral("revmax"), QStringLiteral("Pratmax"), QStringLiteral("P_ratio"),
        QStringLiteral("QH"), QStringLiteral("QR"), QStringLiteral("PL"), QStringLiteral("PH"), QStringLiteral("P_in"),
        QStringLiteral("P_out"), QStringLiteral("Tamb.fromDrive"), QStringLiteral("control"), QStringLiteral("special"), QStringLiteral("qvol"),
        QStringLiteral("qvolh"), QStringLiteral("xmark"), QStringLiteral("stalled"), QStringLiteral("xqset"), QStringLiteral("xqset_units"),
        QStringLiteral("isHangingNode"), QStringLiteral("isStarNode"), QStringLiteral("correctP"), QStringLiteral("CHANGED_CONSTR"), QStringLiteral("CHANGED_PROP"),
        QStringLiteral("x_methane"), QStringLiteral("x_nitrogen"), QStringLiteral("x_carbon-dioxide"), QStringLiteral("x_ethane"), QStringLiteral("x_propane"),
        QStringLiteral("x_water"), QStringLiteral("x_hydrogen-sulfide"), QStringLiteral("x_hydrogen"), QStringLiteral("x_carbon-monoxide"), QStringLiteral("x_oxygen"),
        QStringLiteral("x_iso-butane"), QStringLiteral("x_n-butane"), QStringLiteral("x_iso-pentane"), QStringLiteral("x_n-pentane"), QStringLiteral("x_n-hexane"),
        QStringLiteral("x_n-heptane"), QStringLiteral("x_n-octane"), QStringLiteral("x_n-nonane"), QStringLiteral("x_n-decane"), QStringLiteral("x_helium"),
        QStringLiteral("x_argon"), QStringLiteral("GERG2008DLL_frac"), QStringLiteral("GERG2008DLL_proximity"), QStringLiteral("pdiv_errP"), QStringLiteral("pdiv_errT"),
        QStringLiteral("pdiv_n_suggested"), QStringLiteral("znorm"), QStringLiteral("ES_PV"), QStringLiteral("ES_SPEZ"), QStringLiteral("ES_PHEFF_OUT"),
        QStringLiteral("ES_Verh"), QStringLiteral("ES_state"), QStringLiteral("ES_output")};
    // A comma forgotten between two entries above does not compile, whereas two plain string
    // literals would silently merge into one name.
    return list;
}
