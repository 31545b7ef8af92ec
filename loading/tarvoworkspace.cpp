#include "tarvoworkspace.h"

#include "services/fileaccess.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

TarvoWorkspace::TarvoWorkspace()
    : currentCase(emptyCase())
{
    cases.push_back(currentCase);
}

TarvoWorkspace::~TarvoWorkspace()
{
    clear();
}

TarvoWorkspace::TarvoWorkspace(TarvoWorkspace &&other) noexcept
    : currentCase(other.currentCase),
      cases(std::move(other.cases)),
      caseMap(std::move(other.caseMap)),
      textFormat(other.textFormat),
      m_root(std::move(other.m_root))
{
    // The source keeps no case, so its destruction deletes nothing of ours.
    other.caseMap.clear();
    other.cases.clear();
    other.currentCase = emptyCase();
    other.cases.push_back(other.currentCase);
    other.m_root.clear();
}

TarvoWorkspace &TarvoWorkspace::operator=(TarvoWorkspace &&other) noexcept
{
    if (this == &other)
        return *this;
    deleteCases();
    currentCase = other.currentCase;
    cases = std::move(other.cases);
    caseMap = std::move(other.caseMap);
    textFormat = other.textFormat;
    m_root = std::move(other.m_root);

    other.caseMap.clear();
    other.cases.clear();
    other.currentCase = emptyCase();
    other.cases.push_back(other.currentCase);
    other.m_root.clear();
    return *this;
}

void TarvoWorkspace::deleteCases()
{
    // Every case made by addCase is in the creation list exactly once, also
    // one whose map entry a later case of the same name replaced.
    TarvoCase *empty = emptyCase();
    for (TarvoCase *c : cases) {
        if (c != empty)
            delete c;
    }
    cases.clear();
    caseMap.clear();
}

void TarvoWorkspace::clear()
{
    deleteCases();
    currentCase = emptyCase();
    cases.push_back(currentCase);
}

void TarvoWorkspace::setRoot(const QString &dir)
{
    m_root = dir;
    m_root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qInfo() << "TarvoWorkspace set to" << m_root;
}

TarvoCase *TarvoWorkspace::addCase(const QString &caseDirName)
{
    auto *c = new TarvoCase(m_root);
    cases.push_back(c);
    currentCase = c;
    c->init(caseDirName);
    caseMap[c->workDir] = c;
    return c;
}

QString TarvoWorkspace::workDir() const
{
    return currentCase->hasNoScenario() ? currentCase->caseDir() : currentCase->scenarioDir();
}

TarvoCase *TarvoWorkspace::emptyCase()
{
    static TarvoScenario scenario;
    static TarvoCase empty{QString()};
    empty.currentScenario = &scenario;
    empty.scenarios.assign(1, &scenario);
    return &empty;
}

QString TarvoWorkspace::fileInCaseDir(const QString &fileName) const
{
    if (currentCase && currentCase != emptyCase())
        return currentCase->caseDir() + QLatin1Char('/') + fileName;
    return fileName;
}

QString TarvoWorkspace::compressorDataFile(const QString &defaultPath) const
{
    // A pipe or device of that name is the case's database too: its reader
    // says that it cannot be read, instead of the default standing in.
    const QFileInfo info(currentCase->compressorDataPath());
    if (info.exists() && !info.isDir())
        return info.canonicalFilePath();
    return defaultPath;
}

TarvoWorkspace TarvoWorkspace::fromScenFile(const QString &path, QString *refusal)
{
    const auto refuse = [refusal](const char *logLine, const QString &words) {
        qCritical() << logLine;
        if (refusal)
            *refusal = words;
        return TarvoWorkspace();
    };
    static const QRegularExpression fileKind(QStringLiteral("\\.(geom|scen)(\\.jso?n)?$"));
    const QRegularExpressionMatch match = fileKind.match(path);
    // "$" would also match before a final line end; the ending must close the path.
    if (!match.hasMatch() || match.capturedEnd(0) != path.size())
        return refuse("TarvoWorkspace::fromScenFile(): invalid file format",
                      QStringLiteral("is neither a geometry nor a scenario file: its name must end in "
                                     ".geom, .scen, .geom.jsn or .scen.jsn"));
    const bool isScen = match.captured(1) == QLatin1String("scen");
    const bool text = match.captured(2).isEmpty();

    const QFileInfo fileInfo(path);
    QDir scenDir;
    QDir caseDir = fileInfo.absoluteDir();
    if (isScen) {
        scenDir = caseDir;
        caseDir.cdUp();
    }
    QDir rootDir = caseDir;
    rootDir.cdUp();

    // A file that is there but unreadable still gives its case: the reading
    // of its network tells why it is not shown.
    const FileCheck check = checkFile(path);
    switch (check.kind) {
    case FileCheck::Directory:
        return refuse("TarvoWorkspace::fromFile(): File is a directory, not a file", check.words);
    case FileCheck::Absent:
        return refuse("TarvoWorkspace::fromFile(): File does not exist", check.words);
    case FileCheck::Loop:
        return refuse("TarvoWorkspace::fromFile(): File is a loop of symbolic links", check.words);
    case FileCheck::Unreachable:
        qCritical().noquote() << "TarvoWorkspace::fromFile(): File" << check.words;
        if (refusal)
            *refusal = check.words;
        return TarvoWorkspace();
    case FileCheck::NotRegular:
        return refuse("TarvoWorkspace::fromFile(): File is not a regular file", check.words);
    case FileCheck::Unrepresentable:
        return refuse("TarvoWorkspace::fromFile(): File path cannot be represented", check.words);
    case FileCheck::Readable:
    case FileCheck::Unreadable:
        break;
    }
    if (!rootDir.exists())
        return refuse("TarvoWorkspace::fromFile(): workspace root not found",
                      QStringLiteral("lies in no workspace: the folder above its case folder was not found"));

    TarvoWorkspace ws;
    ws.textFormat = text;
    ws.setRoot(rootDir.absolutePath());
    TarvoCase *c = ws.addCase(caseDir.dirName());

    // Listed by name, so that of several matching files the same one wins on
    // every machine.  Pipes, sockets and devices are listed too: the reading
    // then names the file the user has and says what is wrong with it,
    // rather than a name made up in its place.
    const QStringList files =
        caseDir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : files) {
        if (name.endsWith(QLatin1String(".cfg"))) {
            c->configFile = name;
        } else if (name.endsWith(QLatin1String(".geom")) || name.endsWith(QLatin1String(".geom.jsn"))) {
            const QString base = name.section(QLatin1Char('.'), 0, 0);
            c->geomFile = base + QStringLiteral(".geom");
            c->favFile = base;
        }
    }

    if (isScen) {
        TarvoScenario *s = c->addScenario(scenDir.dirName());
        const QString base = fileInfo.fileName().section(QLatin1Char('.'), 0, 0);
        s->scenFile = base + QStringLiteral(".scen");
        s->configFile = base + QStringLiteral(".scen.cfg");
        s->resRoot = base;
    }
    return ws;
}
