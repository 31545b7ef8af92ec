// The record: construction in its documented order, the generic file, the
// warnings of the evaluators.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvomsg.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

using CharactDetail::equalsNoCase;

TarvoCharactData::TarvoCharactData(const QString &dataFile_, const QString &sourceTag_,
                                   const element &ele, const NetData &net)
{
    build(dataFile_, sourceTag_, ele, net);
    if (!notes.isEmpty()) {
        // One warning for the whole record; a long list is cut.
        constexpr int kShown = 12;
        QStringList shown = notes.mid(0, kShown);
        if (notes.size() > kShown)
            shown << QStringLiteral("... and %1 more").arg(notes.size() - kShown);
        TarvoMsg::message(TarvoMsg::MsgWarning, shown.join(QLatin1Char('\n')));
    }
}

void TarvoCharactData::build(const QString &dataFile_, const QString &sourceTag_, const element &ele,
                             const NetData &net)
{
    // 1. The names of the characteristics.
    cchar = ele.value(QStringLiteral("cchar"));
    echar = ele.value(QStringLiteral("echar"));

    // 2. Generic models: the element's own "model", else that of the edge it
    // drives.
    bool generic = false;
    if (const QString *model = findPtr(ele, QStringLiteral("model")))
        generic = equalsNoCase(*model, "generic");
    if (!generic) {
        if (const QString *driven = findPtr(ele, QStringLiteral("driven"))) {
            if (const element *edge = findPtr(net.edges, *driven)) {
                if (const QString *model = findPtr(*edge, QStringLiteral("model")))
                    generic = equalsNoCase(*model, "generic");
            }
        }
    }
    if (generic) {
        QString base = ele.value(QStringLiteral("name"));
        base.chop(2);
        cchar = QStringLiteral("T-GEN-") + base;
        echar = QStringLiteral("P-GEN-") + base;
    }

    // 3. A drive element is looked up through its drive characteristic.
    if (const QString *type = findPtr(ele, QStringLiteral("type")))
        if (equalsNoCase(*type, "d"))
            cchar = echar;

    // 4., 5.
    const QString genericFile = genericFilePath(dataFile_);
    dataFile = dataFile_;
    sourceTag = sourceTag_;

    // 6.
    if (cchar.isEmpty())
        return;

    // 7.
    compType = cchar.left(1);
    driveType = echar.left(1);

    // 8.
    const QChar letter = compType.at(0).toUpper();
    if (letter == QLatin1Char('T')) {
        if (readTurboCompressor(dataFile) != 0 && readTurboCompressor(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find section: %1").arg(cchar));
            setReason(QStringLiteral("Could not find section: %1").arg(cchar), true);
            return;
        }
        // A refused map carries only the reason it was refused, with the
        // first line that did not read as written: the notes about its table
        // and fits are dropped with it.  The reason is told once, by whoever
        // reports that the record cannot be shown.
        auto refuse = [this](const QString &why) {
            setReason(withFirstReadProblem(why));
            notes.clear();
        };
        const QString table = turboTableProblem();
        if (!table.isEmpty()) {
            refuse(table);
            return;
        }
        const int code = interpolateCompressor();
        if (code != 0) {
            // Worded for what the table has: a map of two speeds is told so,
            // whichever step failed first.
            const QString speeds = turboSpeedProblem();
            refuse(speeds.isEmpty() ? turboFitProblem(code) : speeds);
            return;
        }
        findHeadRange();
        findFlowRange();
        if (checkSurgeLine() != 0) {
            const QString speeds = turboSpeedProblem();
            refuse(speeds.isEmpty() ? turboSurgeProblem() : speeds);
            return;
        }
        compAvailable = true;
    } else if (letter == QLatin1Char('K')) {
        if (readPistonCompressor(dataFile) != 0 && readPistonCompressor(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find section: %1").arg(cchar));
            setReason(QStringLiteral("Could not find section: %1").arg(cchar), true);
            return;
        }
        compAvailable = true;
    } else if (letter == QLatin1Char('P') || letter == QLatin1Char('M') || letter == QLatin1Char('E')
               || letter == QLatin1Char('S')) {
        if (readDrive(dataFile) != 0 && readDrive(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find drive: %1").arg(echar));
            setReason(QStringLiteral("Could not find drive: %1").arg(echar), true);
            return;
        }
        const int code = interpolateDrive();
        if (code == 0) {
            revmin = 0;
            revmax = 15000;
            driveAvailable = true;
        } else {
            setReason(driveFitProblem(code));
            notes.clear();
        }
        return;
    } else {
        TarvoMsg::info(QStringLiteral("warning: element ") + cchar
                       + QStringLiteral(" has wrong or unsupported type"));
        setReason(QStringLiteral("warning: element ") + cchar + QStringLiteral(" has wrong or unsupported type"),
                  true);
        return;
    }

    // 9. The drive of a compressor; the readers' messages stand alone.  The
    // notes of a drive fit that fails go with it.
    if (readDrive(dataFile) != 0 && readDrive(genericFile) != 0)
        return;
    const int compressorNotes = int(notes.size());
    if (interpolateDrive() == 0)
        driveAvailable = true;
    else
        notes = notes.mid(0, compressorNotes);
}

TarvoCharactData::~TarvoCharactData() = default;

QString TarvoCharactData::genericFilePath(const QString &dataFile)
{
    const int slash = dataFile.lastIndexOf(QLatin1Char('/'));
    QString dir = slash < 0 ? QStringLiteral(".") : dataFile.left(slash);
    if (dir.endsWith(QLatin1String("..")))
        dir.chop(2);
    return dir + QStringLiteral("/generic_daten.txt");
}

void TarvoCharactData::warnOnce(const QString &text) const
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (m_shownWarnings.insert(text).second)
        TarvoMsg::info(text);
}
