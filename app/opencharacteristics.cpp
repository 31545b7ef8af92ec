#include "opencharacteristics.h"

#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvostackedwidget.h"
#include "loading/tarvocase.h"
#include "loading/tarvoworkspace.h"
#include "model/element.h"
#include "model/netdata.h"
#include "plot/guardedentry.h"
#include "plot/netviscontrol.h"
#include "services/fileaccess.h"
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

QString typeOf(const element &e)
{
    return e.value(QStringLiteral("type")).toLower();
}

// The element is a compressor or a drive.
bool hasCharacteristicType(const NetData &net, const QString &name)
{
    static const QRegularExpression filter(QStringLiteral("^c$|^d$"), QRegularExpression::CaseInsensitiveOption);
    const element *e = net.getElement(name);
    return e && filter.match(e->value(QStringLiteral("type"))).hasMatch();
}

bool isActive(const element &e)
{
    const QString *mode = findPtr(e, QStringLiteral("mode"));
    return mode && mode->compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

// With the activity filter: compressors with a mode other than "off"; drives
// with a driven element that is missing or has such a mode.
bool isTaken(const NetData &net, const element &e)
{
    if (typeOf(e) == QLatin1String("c"))
        return isActive(e);
    const QString *driven = findPtr(e, QStringLiteral("driven"));
    if (!driven)
        return false;
    const element *drivenElement = net.getElement(*driven);
    return !drivenElement || isActive(*drivenElement);
}

// The characteristic database of a workspace: the file of its case or
// scenario, else the user's "verdichter_daten.txt".
struct CharacteristicDatabase
{
    QString file;
    bool isDefault = false; // the user's file stands in for the case's
    // The places on that road that hold something but no file, each with
    // why ("File with characteristic data <path> is a directory, not a
    // file"): they are told, not passed over in silence.
    QStringList passedOver;
    // Why there is no database to read; "" when `file` exists.
    QString refusal;

    // The warning of a reading from the default data.
    QString defaultWarning() const
    {
        QStringList lines{QStringLiteral("reading characteristics from default data!")};
        return (lines + passedOver).join(QLatin1Char('\n'));
    }
};

CharacteristicDatabase characteristicDatabase(const TarvoWorkspace &workspace)
{
    const QString name = QStringLiteral("verdichter_daten.txt");
    CharacteristicDatabase db;
    const QString defaultFile = userFile(name);
    db.file = workspace.compressorDataFile(defaultFile);
    TarvoMsg::debug(QStringLiteral("cdb: ") + db.file);
    db.isDefault = db.file == defaultFile;
    if (db.isDefault) {
        // The case's file and, where the embedded name stands in for it,
        // the user's, when something other than a file is there.
        QStringList places;
        if (workspace.currentCase)
            places << workspace.currentCase->compressorDataPath();
        if (defaultFile != userDir() + QLatin1Char('/') + name)
            places << userDir() + QLatin1Char('/') + name;
        for (const QString &place : places) {
            const FileCheck check = checkFile(place);
            if (check.present() && !check.readable())
                db.passedOver << QStringLiteral("File with characteristic data %1 %2")
                                     .arg(QDir::toNativeSeparators(QDir::cleanPath(place)), check.words);
        }
    }
    if (!QFileInfo::exists(db.file)) {
        db.refusal = db.passedOver.isEmpty()
            ? QStringLiteral("File with characteristic data does not exist: %1").arg(db.file)
            : db.passedOver.join(QLatin1Char('\n'));
    }
    return db;
}

// The warning of a record that can show nothing.
QString unavailableText(const TarvoCharactData &data)
{
    QString text = QStringLiteral("Could not open characteristics (availability: comp %1, drive %2)")
                       .arg(int(data.compAvailable))
                       .arg(int(data.driveAvailable));
    if (!data.reason.isEmpty())
        text += QLatin1Char('\n') + data.reason;
    return text;
}

// The compressor or drive of that name (without regard to case) among the
// model's edges, then its nodes; null when there is none.
const element *characteristicElement(const NetData &net, const QString &name)
{
    const element *e = findPtr(net.edges, name);
    if (!e)
        e = findPtr(net.nodes, name);
    if (!e)
        return nullptr;
    const QString type = typeOf(*e);
    return type == QLatin1String("c") || type == QLatin1String("d") ? e : nullptr;
}

} // namespace

QStringList characteristicsNameList(const QString &request, const NetData &net, const SubnetRecordMap &records,
                                    bool &activityFilter)
{
    activityFilter = false;
    QStringList names;
    const bool all = request.startsWith(QLatin1String("ALL of"));
    const bool allActive = request.startsWith(QLatin1String("ALL active of"));
    if (!all && !allActive) {
        names << request;
        if (const element *e = net.getElement(request)) {
            const QString type = typeOf(*e);
            if (type == QLatin1String("c")) {
                const QString *drive = findPtr(*e, QStringLiteral("drive"));
                if (drive && findPtr(net.nodes, *drive))
                    names << *drive;
            } else if (type == QLatin1String("d")) {
                const QString *driven = findPtr(*e, QStringLiteral("driven"));
                if (driven && findPtr(net.edges, *driven))
                    names << *driven;
            }
        }
        return names;
    }

    const QString subnet = request.mid(allActive ? 14 : 7);
    const auto record = records.find(subnet);
    if (record == records.end())
        return names;
    auto collect = [&](const SubnetRecord &r) {
        for (const QString &n : r.edges)
            if (hasCharacteristicType(net, n))
                names << n;
        for (const QString &n : r.nodes)
            if (hasCharacteristicType(net, n))
                names << n;
    };
    collect(record->second);
    for (const QString &child : record->second.children) {
        const auto nested = records.find(child);
        if (nested != records.end())
            collect(nested->second);
    }
    activityFilter = allActive && names.size() >= 3;
    return names;
}

TarvoCharact2D *openCharacteristicWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<TarvoCharact2D *>(w);
        if (window && window->elementName().compare(name, Qt::CaseInsensitive) == 0)
            return window;
    }
    return nullptr;
}

void openCharacteristics(QString request, NetVisControl &view, const TarvoWorkspace &workspace,
                         TarvoStackedWidget *list)
{
    guardedEntry("openCharacteristics", [&] {
        const NetData &net = *view.netData;
        bool activityFilter = false;
        const QStringList names =
            characteristicsNameList(request, net, view.netUpdate().subnetRecords, activityFilter);
        // Why the drives of the compressors opened so far could not be had:
        // their drive elements, refused for the same reason, are not told
        // again.
        QStringList toldDrives;

        for (const QString &name : names) {
            // 1. An open window is brought to the front.
            if (TarvoCharact2D *open = openCharacteristicWindow(name)) {
                open->show();
                open->raise();
                open->activateWindow();
                if (list)
                    list->addWidget(open);
                TarvoMsg::debug(QStringLiteral("Characteristics widget of element ") + name
                                + QStringLiteral(" already opened."));
                continue;
            }
            // 2., 3. An edge or node of the main model that is a compressor or a drive.
            TarvoMsg::debug(QStringLiteral("Open for element ") + name);
            const element *e = findPtr(net.edges, name);
            if (!e)
                e = findPtr(net.nodes, name);
            if (!e)
                return;
            const QString type = typeOf(*e);
            if (type != QLatin1String("c") && type != QLatin1String("d"))
                continue;
            // 4.
            if (activityFilter && !isTaken(net, *e))
                continue;
            // 5.-7. The database.
            const CharacteristicDatabase db = characteristicDatabase(workspace);
            const QString &file = db.file;
            if (!db.refusal.isEmpty()) {
                TarvoMsg::message(TarvoMsg::MsgWarning, db.refusal);
                return;
            }
            if (db.isDefault) {
                TarvoMsg::message(TarvoMsg::MsgWarning, db.defaultWarning());
                TarvoMsg::debug(QStringLiteral("read characteristics from default data"));
            }
            // 8., 9. The data.
            auto data = std::make_unique<TarvoCharactData>(file, QStringLiteral("txtTARVO"), *e, net);
            data->outDir = workspace.workDir();
            if (!data->driveReason.isEmpty())
                toldDrives << data->driveReason;
            if (!data->compAvailable && !data->driveAvailable) {
                // One refusal, one box: why (the section, the file and line,
                // and what is wrong) is told here and nowhere else.
                if (!data->reason.isEmpty() && toldDrives.contains(data->reason))
                    return;
                TarvoMsg::message(TarvoMsg::MsgWarning, unavailableText(*data));
                return;
            }
            // 10. The window.
            auto *window = new TarvoCharact2D(*e, file, QStringLiteral("txtTARVO"), std::move(data), nullptr);
            cascadeWindow(window, true, QPoint(32, 32));
            window->show();
            if (list)
                list->addWidget(window);
        }
        if (names.size() > 1 && list)
            list->show();
    });
}

void detachCharacteristicWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TarvoCharact2D *>(w))
            window->detachElement();
}

void showNewNetworkInCharacteristicWindows(NetVisControl &view, const TarvoWorkspace &workspace,
                                           TarvoStackedWidget *list)
{
    guardedEntry("showNewNetworkInCharacteristicWindows", [&] {
        const NetData &net = *view.netData;
        // A window closed before (deleted later) is no window to show.
        QList<QPointer<TarvoCharact2D>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TarvoCharact2D *>(w); window && !window->isClosed())
                windows << window;
        if (windows.isEmpty())
            return;

        const CharacteristicDatabase db = characteristicDatabase(workspace);
        bool defaultTold = false;
        // Why windows closed, each reason with the elements of its windows.
        QStringList reasons;
        std::map<QString, QStringList> closedFor;
        auto closeWindow = [&](TarvoCharact2D *window, const QString &reason) {
            if (!reason.isEmpty()) {
                if (!closedFor.count(reason))
                    reasons << reason;
                closedFor[reason] << window->elementName();
            }
            if (list)
                list->removeEntry(window->windowTitle());
            window->close();
        };

        for (const QPointer<TarvoCharact2D> &window : windows) {
            // A box shown for an earlier window may have let this one close.
            if (!window || window->isClosed())
                continue;
            const QString before = window->windowTitle();
            // Shows the element of the window's name in the new network;
            // the reason when the window closes instead.
            const auto showNew = [&]() -> std::optional<QString> {
                // Gone from the network, as a sub-network window whose
                // sub-network is gone: closed without a word.
                const element *e = characteristicElement(net, window->elementName());
                if (!e)
                    return QString();
                TarvoCharactData *held = window->charactData();
                const TarvoCharactData::Names names = TarvoCharactData::characteristicNames(*e, net);
                if (held && db.refusal.isEmpty() && held->dataFile == db.file
                    && TarvoCharactData::Names{held->cchar, held->echar} == names) {
                    held->outDir = workspace.workDir();
                    window->showElement(*e);
                    return std::nullopt;
                }
                // Another database, or other characteristics: read anew.
                if (!db.refusal.isEmpty())
                    return db.refusal;
                if (db.isDefault && !defaultTold) {
                    TarvoMsg::message(TarvoMsg::MsgWarning, db.defaultWarning());
                    TarvoMsg::debug(QStringLiteral("read characteristics from default data"));
                    defaultTold = true;
                }
                auto data = std::make_unique<TarvoCharactData>(db.file, QStringLiteral("txtTARVO"), *e, net);
                data->outDir = workspace.workDir();
                if (!window || window->isClosed())
                    return std::nullopt;
                if (!data->compAvailable && !data->driveAvailable)
                    return unavailableText(*data);
                window->showElement(*e, db.file, std::move(data));
                return std::nullopt;
            };
            // A window whose element could not be shown (its record ran out
            // of memory, say) closes, so that no window goes on showing the
            // network that was replaced.
            std::optional<QString> closing;
            try {
                closing = showNew();
            } catch (const std::bad_alloc &) {
                closing = QStringLiteral("there was not enough memory to show them in the new network (std::bad_alloc)");
            } catch (const std::exception &e) {
                closing = QStringLiteral("showing them in the new network ended in an error (%1)")
                              .arg(QString::fromLocal8Bit(e.what()));
            } catch (...) {
                closing = QStringLiteral("showing them in the new network ended in an unknown error");
            }
            if (closing) {
                if (window && !window->isClosed())
                    closeWindow(window, *closing);
                continue;
            }
            if (list && window && window->windowTitle() != before)
                list->renameEntry(before, window->windowTitle());
        }

        if (reasons.isEmpty())
            return;
        QStringList paragraphs;
        for (const QString &reason : reasons) {
            QStringList &names = closedFor[reason];
            names.sort();
            paragraphs << QStringLiteral("The characteristic windows of %1 were closed:\n%2")
                              .arg(names.join(QStringLiteral(", ")), reason);
        }
        TarvoMsg::message(TarvoMsg::MsgWarning, paragraphs.join(QStringLiteral("\n\n")));
    });
}
