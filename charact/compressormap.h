#pragma once
// What the compressor maps of the characteristic window compute before they
// draw, free of widgets: axis ranges, the sampled speed lines with their best
// efficiency right of the surge flow, the curve of best efficiency over the
// speed range, the points of constant efficiency in a table cell, the limit
// of a piston map, the working-point texts and the default names of the map
// exports.
//
// Nothing is cached: every call evaluates the fits again.  The element is
// read with lookups only.  The working-point texts convert units and may
// ask for gas parameters (GUI thread); the rest only reads and may run
// anywhere.

#include <QPointF>
#include <QString>
#include <QVector>

class element;
class TarvoCharactData;

class CompressorMap
{
public:
    struct Axes
    {
        double xMin = 0;
        double xMax = 0;
        double yMin = 0;
        double yMax = 0;
    };

    // One speed of a turbo map sampled over the flow range.
    struct SpeedLine
    {
        // (Q_k, head) for Q_k = flowMin + k (flowMax - flowMin) / 1000,
        // k = 0..1000.
        QVector<QPointF> points;
        // The sample right of the surge flow with the greatest efficiency
        // (the first of equal ones); both -1e10 when no sample lies right of
        // it.
        double qBest = -1e10;
        double etaBest = -1e10;
    };

    // The gas parameters of one window's working-point texts (Hm*muinv
    // [MJ/kg], CV [kWh/m^3]); negative while not asked.  Each is asked at
    // most once, when a conversion first needs it, and then kept, so that
    // redraws and toggles do not ask again.
    struct WorkPointGas
    {
        double Hmmuinv = -1;
        double CV = -1;
    };

    // The limit of a piston map's operating box.
    struct PistonLimit
    {
        QString name;  // "Mt", "Prat" or "Pdif"
        QString unit;  // "kNm", "1" or "bar"
        QString title; // left axis title, "name [unit]"
        double value = 0;
    };

    // Turbo map axes: the head and flow ranges, widened to a working point
    // (WorkPoint on, head and flow >= 0, not both 0); with 0 entries in the
    // table both axes start at 0.
    static Axes turboAxes(const TarvoCharactData &d, bool workPoint, double head, double flow);

    static SpeedLine speedLine(const TarvoCharactData &d, int speedIndex);

    // For 51 speeds from revmin to revmax, the sample Q_m (m = 0..999) with
    // the greatest efficiency and its head.
    static QVector<QPointF> bestEfficiencyCurve(const TarvoCharactData &d);

    // Head and flow of row `row` at speeds j and j + 1 all non-zero.
    static bool isCompleteCell(const TarvoCharactData &d, int row, int j);

    // The cell of row `row` between speeds j and j + 1 sampled 51 x 51
    // times: (Q, head) of every sample whose fitted efficiency lies within
    // 0.001 of the row's.  Empty for an incomplete cell.
    static QVector<QPointF> constEfficiencyPoints(const TarvoCharactData &d, int row, int j);

    static PistonLimit pistonLimit(const TarvoCharactData &d);
    // Flow box of a piston map: vol revmin / 60 .. vol revmax / 60.
    static double pistonFlowMin(const TarvoCharactData &d);
    static double pistonFlowMax(const TarvoCharactData &d);
    static Axes pistonAxes(const TarvoCharactData &d);

    // The text under a turbo map: the element's working-point properties in
    // their convention units and, with a drive, the drive power at the
    // working point ("not known" when the speed, the ambient temperature
    // or, for an S drive with flag A, the consumption is absent or no
    // number).
    static QString turboWorkPointText(const element &ele, const TarvoCharactData &d, WorkPointGas *gas = nullptr);

    // A working-point value text converted from unit `from` to unit `to`.
    // A flow conversion that needs gas parameters takes them from `gas`,
    // asking for those not known yet; when a needed one is not usable (the
    // question was cancelled) the value stays in `from`, which `to` then
    // becomes.  Without `gas` every conversion asks anew.
    static QString convertWorkPointValue(const QString &value, const QString &from, QString &to, WorkPointGas *gas);

    // The working point of a piston map: flow "qvol" and the limit's
    // property, 0 when absent.
    static double pistonWorkPointFlow(const element &ele);
    static double pistonWorkPointValue(const element &ele, const PistonLimit &limit);
    static QString pistonWorkPointText(double flow, double value, const PistonLimit &limit);

    // outDir + "/" + name + "_" + mode + "_Rpm", "|" as "__".
    static QString rpmExportName(const QString &outDir, const element &ele);
    // directory + "/" + name + "_" + mode without a leading "c_", "|" as
    // "__", + "_Rpm.png".
    static QString rpmAutoExportName(const QString &directory, const element &ele);
};
