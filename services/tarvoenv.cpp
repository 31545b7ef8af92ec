#include "tarvoenv.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

#include <atomic>

#ifndef TARVO_GIT_COMMIT
#define TARVO_GIT_COMMIT "0000000000000000000000000000000000000000"
#endif

namespace {

// Build information, fixed when the program is built.
const char kBuildTime[] = "2023-08-04 18:06:07";
const char kGitState[] = "DIRTY";
const char kGitRef[] = "refs/heads/develop";
const char kGitCommit[] = TARVO_GIT_COMMIT;
const char kVersionTag[] = "4.8.6";

// Written by the GUI thread, read by workers that may want to report.
std::atomic<bool> g_quiet{false};

// The version string exists before main() runs.
[[maybe_unused]] const QString& g_versionInit = versionString();

} // namespace

QString readUserName()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString name = env.value(QStringLiteral("USERNAME"));
    if (name.isEmpty())
        name = env.value(QStringLiteral("USER"));
    return name;
}

QString userName()
{
    static const QString name = readUserName();
    return name;
}

QString readHomeDir()
{
    if (!qEnvironmentVariableIsSet("TARVOHOME"))
        return QString();
    QString dir = QString::fromUtf8(qgetenv("TARVOHOME"));
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return dir;
}

QString homeDir()
{
    static const QString dir = readHomeDir();
    return dir;
}

QString userDir()
{
    static const QString dir = homeDir() + QStringLiteral("/user");
    return dir;
}

QString userFile(const QString& name)
{
    const QString path = userDir() + QLatin1Char('/') + name;
    // Whatever is there and is no folder is the user's file, a pipe or device
    // too: its reader says that it cannot be read, where a silent fallback to
    // the embedded default would hide it.
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return path;
    return QStringLiteral(":/user/") + name;
}

QString makeBuildFlags()
{
    const QStringList words{QStringLiteral("64bit"), QStringLiteral("Qt5"),
                            QStringLiteral("AUA"), QStringLiteral("CNO"),
                            QStringLiteral("SEL"), QStringLiteral("CONC"),
                            QStringLiteral("NoMasters"), QStringLiteral("NOVariants")};
    return QLatin1Char('(') + words.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString buildFlags()
{
    static const QString flags = makeBuildFlags();
    return flags;
}

QDateTime buildTime()
{
    return QDateTime::fromString(QString::fromLatin1(kBuildTime),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString gitState()
{
    return QString::fromLatin1(kGitState);
}

QString gitRef()
{
    return QString::fromLatin1(kGitRef);
}

QString commitId(int n)
{
    const QString id = QString::fromLatin1(kGitCommit);
    if (n < 0 || n >= 40)
        return id;
    return id.left(n);
}

QString versionText()
{
    const QString tag = QString::fromLatin1(kVersionTag);
    if (tag.contains(QLatin1String("NOTFOUND")))
        return QString();
    return tag;
}

const QString& versionString()
{
    static const QString version = QStringLiteral("4.8.6");
    return version;
}

bool quietMode()
{
    return g_quiet.load();
}

void setQuietMode(bool quiet)
{
    g_quiet.store(quiet);
}
