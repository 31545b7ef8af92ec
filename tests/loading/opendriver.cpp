// Opens one workspace file without a window, as a user that file
// permissions apply to, and reports on standard output what the opening
// gave, so that tst_openroad can test unreadable files also where the tests
// run as root (root reads a file of mode 000).
//
// Started as root, it first becomes the user "nobody" (uid and gid 65534,
// no supplementary groups); when that fails it prints "NO-USER" and ends
// with status 3.  Otherwise it prints, one per line and with line breaks
// written as \n:
//   "OPENED:<1|0>"        whether the file gave a case
//   "USABLE:<1|0>"        whether the topology gave a network
//   "FAILURE:<text>"      why it was refused ("" when it was not)
//   "WARNING:<text>"      the warning after a successful opening ("" for none)
//   "ELEMENTS:<n>"        the elements of the opened network
//   "BOXES:<n>"           the message boxes the opening asked for on its way
//   "BOX:<text>"          one line for each of them, in their order
//   "SCENCONFIG:<text>"   the scenario configuration taken: its workDir and
//                         version used, joined by "|" ("" without a scenario)
//   "MAXRSS:<kB>"         the largest resident set the process had
// The log lines go to standard error as usual.

#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvocase.h"
#include "loading/tarvoscenario.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include <QCoreApplication>

#include <cstdio>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void report(const char *tag, QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s%s\n", tag, text.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() == 0) {
        const gid_t nogroup = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0) {
            std::printf("NO-USER\n");
            return 3;
        }
    }
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    tarvoGeneralProps::load(QString(), QString());

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    OpenWorkspaceTimes times;
    TarvoMsg::BoxHold boxes;
    const bool opened = openWorkspace(QString::fromLocal8Bit(argv[1]), workspace, control, &times);
    const QStringList boxTexts = boxes.texts();
    report("OPENED:", opened ? QStringLiteral("1") : QStringLiteral("0"));
    report("USABLE:", times.topologyRead ? QStringLiteral("1") : QStringLiteral("0"));
    report("FAILURE:", times.failure);
    report("WARNING:", times.topologyRead ? unusableLinesWarning(times.unusable, times.unreadable) : QString());
    report("ELEMENTS:", QString::number(net.nodes.size() + net.edges.size() + net.tBoxes.size()
                                        + net.assembledSubnets.size()));
    report("BOXES:", QString::number(boxTexts.size()));
    for (const QString &text : boxTexts)
        report("BOX:", text);
    const TarvoScenario *scenario = workspace.currentCase ? workspace.currentCase->currentScenario : nullptr;
    report("SCENCONFIG:", scenario ? scenario->workDir + QLatin1Char('|') + scenario->versionUsed : QString());
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    report("MAXRSS:", QString::number(qint64(usage.ru_maxrss)));
    std::fflush(stdout);
    return 0;
}
