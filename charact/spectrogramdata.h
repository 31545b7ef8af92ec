#pragma once
// Raster data of a characteristic spectrogram: a fitted quantity of a
// characteristic record over two variables, chosen by a mode text (compared
// without regard to case):
//   "eff"        efficiency of a T map over speed and flow, z 0..1
//   "Had"        head [kJ/kg] of a T map over speed and flow, z headMin..headMax
//   "drivePow"   drive power [MW] over speed and ambient temperature
//   "driveCons"  drive consumption [MW] over speed and ambient temperature
// Any other text gives three invalid intervals.
//
// Thread safety: the plot library calls value() on several of its worker
// tasks at once while the GUI thread waits for them.  value() only reads the
// record and never asks for a message: where an evaluator would warn, it
// gives the evaluator's result without calling it.  The tasks are handed the
// record by the plot library through Qt's thread pool, which orders the
// GUI thread's writes before the tasks' reads and the tasks' reads before
// the GUI thread goes on.  That order lies inside QtCore, where a thread
// sanitizer does not see it, so the two hand-offs are annotated for it
// (services/handoff.h; nothing in other builds): initRaster hands the data
// to the tasks, each value() takes them over and hands its reads back, and
// discardRaster() and the destructor take the tasks' reads back.

#include <QString>

#include <qwt_raster_data.h>

class TarvoCharactData;

class SpectrogramData : public QwtRasterData
{
public:
    enum class Mode { Eff, Had, DrivePow, DriveCons, Other };

    // The record is not owned and must outlive the raster data.  The
    // intervals are set here (x, y, z) and not changed afterwards.
    SpectrogramData(const TarvoCharactData *charactData, const QString &mode);
    ~SpectrogramData() override;

    // x on the bottom axis, y on the left axis.
    double value(double x, double y) const override;

    // Called by the plot library on the GUI thread before the worker tasks
    // start and after they have ended.
    void initRaster(const QRectF &area, const QSize &raster) override;
    void discardRaster() override;

    // The mode text as given and the mode it names.
    const QString &modeText() const { return m_modeText; }
    Mode mode() const { return m_mode; }

    static Mode modeOf(const QString &mode);

private:
    // Drive power [MW] of the value rule: from the consumption x for an S
    // drive, else at speed x and temperature y.
    double drivePower(double x, double y) const;

    double evaluate(double x, double y) const;

    const TarvoCharactData *m_data;
    QString m_modeText;
    Mode m_mode;

    // The addresses the hand-offs to and from the tasks are annotated on.
    struct HandOff
    {
        char toTasks = 0;
        char tasksDone = 0;
    } m_handOff;
};
