/*
 * Turns a position on the axes into a z value by asking a characteristic record, with the mode
 * fixed at construction. The constructor derives the axis intervals from that mode; value() then
 * wraps evaluate(), which picks the evaluator from the record's compType letter and the mode, with
 * drivePower() as a shared step for power and consumption. The tasks' reads lie between the
 * hand-off marks set in initRaster() and discardRaster().
 */
#include "spectrogramdata.h"

#include "charact/tarvocharactdata.h"
#include "services/handoff.h"

#include <cmath>

namespace {

// An empty text gives the null character, which equals none of the letters compared here, so
// callers need no empty check.
QChar letterOf(const QString &type)
{
    return type.isEmpty() ? QChar() : type.at(0).toUpper();
}

bool isLetter(const QString &type, char letter)
{
    return letterOf(type) == QLatin1Char(letter);
}

// The value the drive evaluators give for a missing value.
constexpr double kMissing = 1e30;

} // namespace

// A null record forces Mode::Other whatever the text says, so the switch reads the record only in
// modes that have one.
SpectrogramData::SpectrogramData(const TarvoCharactData *charactData, const QString &mode)
    : m_data(charactData), m_modeText(mode), m_mode(charactData ? modeOf(mode) : Mode::Other)
{
    const QwtInterval invalid(0.0, -1.0);
    QwtInterval x = invalid;
    QwtInterval y = invalid;
    QwtInterval z = invalid;
    const TarvoCharactData *d = m_data;
    switch (m_mode) {
    case Mode::Eff:
        x = QwtInterval(d->revmin, d->revmax);
        y = QwtInterval(d->flowMin, d->flowMax);
        z = QwtInterval(0.0, 1.0);
        break;
    case Mode::Had:
        x = QwtInterval(d->revmin, d->revmax);
        y = QwtInterval(d->flowMin, d->flowMax);
        z = QwtInterval(d->headMin, d->headMax);
        break;
    case Mode::DrivePow:
        x = QwtInterval(d->rpmMin, d->rpmMax);
        y = QwtInterval(-50.0, 50.0);
        // The factor brings the record's figures to MW: a powMax of 25000 gives an upper limit of
        // 25.
        z = QwtInterval(0.001 * d->powMin, 0.001 * d->powMax);
        break;
    case Mode::DriveCons:
        x = QwtInterval(d->rpmMin, d->rpmMax);
        y = QwtInterval(-50.0, 50.0);
        z = QwtInterval(0.001 * d->consMin, 0.001 * d->consMax);
        break;
    case Mode::Other:
        break;
    }
    setInterval(Qt::XAxis, x);
    setInterval(Qt::YAxis, y);
    setInterval(Qt::ZAxis, z);
    handOffRelease(&m_handOff.toTasks);
}

SpectrogramData::~SpectrogramData()
{
    handOffAcquire(&m_handOff.tasksDone);
}

void SpectrogramData::initRaster(const QRectF &area, const QSize &raster)
{
    // The base class goes first so that its writes also lie before the release.
    QwtRasterData::initRaster(area, raster);
    handOffRelease(&m_handOff.toTasks);
}

void SpectrogramData::discardRaster()
{
    handOffAcquire(&m_handOff.tasksDone);
    QwtRasterData::discardRaster();
}

SpectrogramData::Mode SpectrogramData::modeOf(const QString &mode)
{
    auto is = [&mode](const char *name) { return mode.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("eff"))
        return Mode::Eff;
    if (is("Had"))
        return Mode::Had;
    if (is("drivePow"))
        return Mode::DrivePow;
    if (is("driveCons"))
        return Mode::DriveCons;
    return Mode::Other;
}

double SpectrogramData::drivePower(double x, double y) const
{
    const TarvoCharactData &d = *m_data;
    // The evaluators warn where they give a missing value for a drive they
    // hold; such a warning would wait for the GUI thread, which may be
    // waiting for this task.  Their result is given here without the call.
    if (isLetter(d.driveType, 'S')) {
        // With an available S drive only flag A, in either case, reaches the evaluator; a drive
        // not available goes on to it whatever its flag.
        if (d.driveAvailable && d.driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
            return kMissing;
        return d.getDrivePow_fromCons(x);
    }
    if (d.driveAvailable && !isLetter(d.driveType, 'P') && !isLetter(d.driveType, 'M'))
        return kMissing;
    return d.getDrivePow(x, y);
}

double SpectrogramData::value(double x, double y) const
{
    handOffAcquire(&m_handOff.toTasks);
    const double v = evaluate(x, y);
    handOffRelease(&m_handOff.tasksDone);
    return v;
}

double SpectrogramData::evaluate(double x, double y) const
{
    if (!m_data)
        return 0.0;
    const TarvoCharactData &d = *m_data;
    const QChar letter = letterOf(d.compType);
    if (letter == QLatin1Char('T')) {
        if (m_mode == Mode::Eff)
            return d.getEff(x, y);
        if (m_mode == Mode::Had)
            return d.getHad(x, y);
        return 0.0;
    }
    if (letter == QLatin1Char('P') || letter == QLatin1Char('M') || letter == QLatin1Char('E')
        || letter == QLatin1Char('S')) {
        if (m_mode == Mode::DrivePow)
            return drivePower(x, y);
        if (m_mode == Mode::DriveCons) {
            const double p = drivePower(x, y);
            const bool known = isLetter(d.driveType, 'P') || isLetter(d.driveType, 'M')
                || isLetter(d.driveType, 'S');
            if (d.driveAvailable && !known)
                return 0.0; // the consumption evaluator's answer for an unknown type
            // p is in MW, the evaluator's figures are a thousand times larger: p = 20 goes in as
            // 20000, and a result of 60000 comes back as 60.
            return 0.001 * d.getDriveCons(1000.0 * p);
        }
        return 0.0;
    }
    // Any other compType, an empty one included, gets this plain surface in whatever mode: x = 2
    // and y = -5 give 30.
    return std::fabs(3.0 * x * y);
}
