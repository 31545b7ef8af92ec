#pragma once
// What the two drive diagrams of the characteristic window show, computed
// without a widget: power and consumption ranges, axis scales, the fitted
// lines, the data points, the working-point candidates with their labels and
// label placement, and the working-point text under the plots.
//
// Units: the record holds speeds in 1/min, temperatures in degree Celsius and
// powers and consumptions in kW; the element holds powers and consumptions in
// MW, "rev" in 1/min and "Tamb" in Kelvin.  Everything returned here is in
// the record's units (the element's values times 1000, temperatures minus
// 273.15).
//
// The element is only looked up, never changed.  An evaluator's missing
// value (1e30) never becomes a point: such samples are left out.

#include "charact/compressormap.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <Qt>

#include <vector>

class element;
class TarvoCharactData;

namespace DriveDiagram {

// The value the evaluators give for "not available".
constexpr double missingValue = 1e30;

// The lines plot has the steam layout (power over steam consumption) when
// the effective drive type is S; the working-point markers follow the
// characteristic's type letter, which is S for the same drives.
bool hasSteamLayout(const TarvoCharactData &d);
bool hasSteamMarkers(const TarvoCharactData &d);
// An S drive with flag "A": its power comes from the steam consumption.
bool isSteamWithConsumption(const TarvoCharactData &d);

struct Range
{
    double min = 0;
    double max = 0;
};

struct Scales
{
    Range x;
    Range y;
};

// The fitted power range [kW]; with `workPoint`, widened by "powdrive" and
// "perf" of the element where they are present and above 0.
Range powerRange(const TarvoCharactData &d, const element &ele, bool workPoint);
// Scales of the lines plot over that power range: speed and power with 5 %
// margins, or for the steam layout steam consumption and power with 500 kW
// margins, the consumption axis reaching past a larger "consdrive".
Scales driveLinesScales(const TarvoCharactData &d, const element &ele, const Range &power);

// The two ranges of the consumption plot: power (x) and consumption (y),
// with `workPoint` widened by "perf" and "cons" whatever their signs.
Scales consPerfRanges(const TarvoCharactData &d, const element &ele, bool workPoint);
// Its axis scales: power +- 50 kW, consumption with 5 % margins.
Scales consPerfScales(const Scales &ranges);

// Which side of a working-point marker its label goes to.
enum PointKind { PowerLimit, PowerNeeded };
// Lines plot, r = (y - min) / (max - min): below at r >= 0.8, above at
// r <= 0.2, between (and for an undefined r) above for the power limit and
// below for the power needed.
Qt::Alignment lineLabelAlignment(PointKind kind, double y, const Range &power);
// Consumption plot: below at r >= 0.8, otherwise above.
Qt::Alignment consLabelAlignment(double y, const Range &cons);

// The fitted lines, 1001 samples each without the missing ones: for the
// steam layout one line over the steam consumption, otherwise one per
// temperature of the record over the speed.
std::vector<QVector<QPointF>> fittedLines(const TarvoCharactData &d);
// The fitted consumption over the power range of the record, 1001 samples;
// empty without power and consumption pairs.
QVector<QPointF> fittedConsumption(const TarvoCharactData &d);

// One temperature row of the data points.  A row of a drive read as P holds
// its temperature first and gets a "T = %1" label at the fitted power of the
// highest speed; a row read as M holds the powers from its first value on.
// `line` is the fitted line the label names (the one fittedLines gives for
// the row's temperature), empty without a label.
struct DataRow
{
    double temperature = 0;
    QVector<QPointF> points;
    bool hasLabel = false;
    QPointF labelAt;
    QVector<QPointF> line;
};
std::vector<DataRow> dataRows(const TarvoCharactData &d);

// A working-point candidate; drawn only when both coordinates are >= 0.
struct Candidate
{
    double x = -missingValue;
    double y = -missingValue;
    QString name;
    bool isDrawn() const { return x >= 0 && y >= 0; }
};
struct Candidates
{
    Candidate limit;  // "power limit"
    Candidate needed; // "power needed"
};
Candidates workingPointCandidates(const TarvoCharactData &d, const element &ele);
// The label text of a candidate of the lines plot (Labels on).
QString candidateLabel(const TarvoCharactData &d, const element &ele, PointKind kind, const Candidate &c);

// The working point of the consumption plot (x power, y consumption [kW]);
// drawn when both are >= 0, 0 included.
Candidate consPerfWorkingPoint(const element &ele);
QString consPerfLabel(const Candidate &c);

// The text of the drive working-point label.  A power that needs a speed
// and an ambient temperature (or, for an S drive with flag A, a drive power
// or a consumption) that the element lacks or that are no numbers reads
// "not known" and nothing is evaluated.
// Gas parameters of conversions come from `gas` (see
// CompressorMap::convertWorkPointValue).
QString workingPointText(const TarvoCharactData &d, const element &ele,
                         CompressorMap::WorkPointGas *gas = nullptr);

} // namespace DriveDiagram
