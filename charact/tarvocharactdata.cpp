// The record: construction in its documented order, the generic file, the
// warnings of the evaluators.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvomsg.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QThread>

using CharactDetail::equalsNoCase;
using CharactDetail::isKnownDriveLetter;

TarvoCharactData::TarvoCharactData(const QString &dataFile_, const QString &sourceTag_,
                                   const element &ele, const NetData &net)
{
    m_building = true;
    build(dataFile_, sourceTag_, ele, net);
    m_building = false;
    if (!notes.isEmpty()) {
        // One warning for the whole record; a long list is cut.
        constexpr int kShown = 12;
        QStringList shown = notes.mid(0, kShown);
        if (notes.size() > kShown)
            shown << QStringLiteral("... and %1 more").arg(notes.size() - kShown);
        TarvoMsg::message(TarvoMsg::MsgWarning, shown.join(QLatin1Char('\n')));
    }
}

TarvoCharactData::Names TarvoCharactData::characteristicNames(const element &ele, const NetData &net)
{
    // 1. The names of the characteristics.
    Names names;
    names.cchar = ele.value(QStringLiteral("cchar"));
    names.echar = ele.value(QStringLiteral("echar"));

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
        names.cchar = QStringLiteral("T-GEN-") + base;
        names.echar = QStringLiteral("P-GEN-") + base;
    }

    // 3. A drive element is looked up through its drive characteristic.
    if (const QString *type = findPtr(ele, QStringLiteral("type")))
        names.driveElement = equalsNoCase(*type, "d");
    if (names.driveElement)
        names.cchar = names.echar;
    return names;
}

void TarvoCharactData::build(const QString &dataFile_, const QString &sourceTag_, const element &ele,
                             const NetData &net)
{
    // 1.-3.
    const Names names = characteristicNames(ele, net);
    cchar = names.cchar;
    echar = names.echar;
    const bool driveElement = names.driveElement;

    // 4., 5.
    const QString genericFile = genericFilePath(dataFile_);
    dataFile = dataFile_;
    sourceTag = sourceTag_;

    // 6. Nothing to read; said only to whoever asks why.
    if (cchar.isEmpty()) {
        reason = QStringLiteral("%1 names no %2 (no key \"%3\")")
                     .arg(ele.value(QStringLiteral("name")),
                          driveElement ? QStringLiteral("drive characteristic")
                                       : QStringLiteral("compressor characteristic"),
                          driveElement ? QStringLiteral("echar") : QStringLiteral("cchar"));
        return;
    }

    // 7.
    compType = cchar.left(1);
    driveType = echar.left(1);

    // 8.  Every refusal is one reason, told by whoever reports that the
    // record cannot be shown; the readers' messages go to the log.  A map
    // refused for its table carries the first line that did not read as
    // written, and the notes about its table and fits are dropped with it.
    const QChar letter = compType.at(0).toUpper();
    const QString tableHead = QStringLiteral("%1, file %2, ");
    if (letter == QLatin1Char('T')) {
        if (readTurboCompressor(dataFile) != 0 && readTurboCompressor(genericFile) != 0) {
            tell(QStringLiteral("Could not find section: %1").arg(cchar));
            refuse(missingText("section", cchar, genericFile));
            return;
        }
        if (!m_badToken.isEmpty()) {
            refuse(withFirstReadProblem(tableHead.arg(cchar, m_tablePath) + m_badToken));
            return;
        }
        if (!closedBeforeValues(tableHead, "map"))
            return;
        const QString table = turboTableProblem();
        if (!table.isEmpty()) {
            refuse(withFirstReadProblem(table) + closeSuffix());
            return;
        }
        const int code = interpolateCompressor();
        if (code != 0) {
            // Worded for what the table has: a map of two speeds is told so,
            // whichever step failed first.
            const QString speeds = turboSpeedProblem();
            refuse(withFirstReadProblem(speeds.isEmpty() ? turboFitProblem(code) : speeds) + closeSuffix());
            return;
        }
        findHeadRange();
        findFlowRange();
        if (checkSurgeLine() != 0) {
            const QString speeds = turboSpeedProblem();
            refuse(withFirstReadProblem(speeds.isEmpty() ? turboSurgeProblem() : speeds) + closeSuffix());
            return;
        }
        compAvailable = true;
    } else if (letter == QLatin1Char('K')) {
        if (readPistonCompressor(dataFile) != 0 && readPistonCompressor(genericFile) != 0) {
            tell(QStringLiteral("Could not find section: %1").arg(cchar));
            refuse(missingText("section", cchar, genericFile));
            return;
        }
        if (!m_badToken.isEmpty()) {
            refuse(withFirstReadProblem(tableHead.arg(cchar, m_tablePath) + m_badToken));
            return;
        }
        if (!closedBeforeValues(tableHead, "section"))
            return;
        compAvailable = true;
    } else if (letter == QLatin1Char('P') || letter == QLatin1Char('M') || letter == QLatin1Char('E')
               || letter == QLatin1Char('S')) {
        // "Could not find drive" only when no file read holds the section:
        // a section found and refused has said why.
        if (!readDriveOrGeneric(genericFile)) {
            if (reason.isEmpty()) {
                tell(QStringLiteral("Could not find drive: %1").arg(echar));
                refuse(missingText("drive", echar, genericFile));
            } else {
                refuse(reason);
            }
            return;
        }
        const int code = interpolateDrive();
        if (code == 0) {
            revmin = 0;
            revmax = 15000;
            driveAvailable = true;
        } else {
            refuse(driveFitProblem(code));
        }
        return;
    } else {
        const QString text =
            QStringLiteral("warning: element ") + cchar + QStringLiteral(" has wrong or unsupported type");
        tell(text);
        refuse(text);
        return;
    }

    // 9. The drive of a compressor.  When it cannot be had, the compressor
    // is shown without it and one note says why; the notes of the drive's
    // own reading and fit go with it.  An empty `echar` fails silently.
    if (echar.isEmpty())
        return;
    const int compressorNotes = int(notes.size());
    auto withoutDrive = [&](const QString &why) {
        notes = notes.mid(0, compressorNotes);
        driveReason = why;
        notes << why + QStringLiteral("; %1 is shown without its drive").arg(cchar);
    };
    if (!readDriveOrGeneric(genericFile)) {
        withoutDrive(reason.isEmpty() ? missingText("drive", echar, genericFile) : reason);
        reason.clear();
        return;
    }
    const int code = interpolateDrive();
    if (code == 0)
        driveAvailable = true;
    else
        withoutDrive(driveFitProblem(code));
}

bool TarvoCharactData::closedBeforeValues(const QString &tableHead, const char *what)
{
    if (m_close.before.isEmpty())
        return true;
    QString why = tableHead.arg(cchar, m_tablePath)
        + QStringLiteral("line %1: the \"/\" closes the %2 %3")
              .arg(m_close.line)
              .arg(QLatin1String(what), m_close.before);
    const QString suffix = closeSuffix();
    // The suffix names the "/" line again, then the rows after it.
    const int rows = suffix.indexOf(QStringLiteral("; "), 2);
    if (rows > 0)
        why += suffix.mid(rows);
    refuse(withFirstReadProblem(why));
    return false;
}

bool TarvoCharactData::readDriveOrGeneric(const QString &genericFile)
{
    if (readDrive(dataFile) == 0)
        return true;
    // An unknown type letter is not a matter of the file.
    if (!isKnownDriveLetter(echar))
        return false;
    if (readDrive(genericFile) != 0)
        return false;
    // The data file's section was refused, the generic file's is drawn:
    // worth a note, not a refusal.
    if (!reason.isEmpty())
        notes << reason + QStringLiteral("; the section of %1 is used instead").arg(genericFile);
    reason.clear();
    return true;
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

void TarvoCharactData::tell(const QString &text) const
{
    if (m_building)
        qInfo().noquote() << text;
    else
        TarvoMsg::info(text);
}

void TarvoCharactData::tellDoubt(const QString &text, const QString &note)
{
    if (!m_building) {
        TarvoMsg::info(text);
        return;
    }
    qInfo().noquote() << text;
    notes << note;
}

void TarvoCharactData::warnOnce(const QString &text) const
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (m_shownWarnings.insert(text).second)
        TarvoMsg::info(text);
}
