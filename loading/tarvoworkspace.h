#pragma once
// The opened workspace: a directory tree of cases and scenarios, resolved from
// one geometry or scenario file, with exactly one current case.

#include "tarvocase.h"
#include "tarvoscenario.h"

#include <QString>
#include <map>
#include <vector>

class TarvoWorkspace
{
public:
    TarvoWorkspace();
    ~TarvoWorkspace();
    TarvoWorkspace(TarvoWorkspace &&other) noexcept;
    TarvoWorkspace &operator=(TarvoWorkspace &&other) noexcept;
    TarvoWorkspace(const TarvoWorkspace &) = delete;
    TarvoWorkspace &operator=(const TarvoWorkspace &) = delete;

    // Resolves an opened *.geom, *.geom.jsn, *.scen or *.scen.jsn file into a
    // workspace; an empty workspace when the file gives no case, and then,
    // when `refusal` is given, why in words that follow the file's name
    // ("does not exist", "is a directory, not a file" ...). Never throws.
    static TarvoWorkspace fromScenFile(const QString &path, QString *refusal = nullptr);

    QString root() const { return m_root; }
    void setRoot(const QString &dir);
    TarvoCase *addCase(const QString &caseDirName);
    void clear();
    QString workDir() const;
    static TarvoCase *emptyCase();
    QString fileInCaseDir(const QString &fileName) const;
    QString compressorDataFile(const QString &defaultPath) const;

    TarvoCase *currentCase;
    std::vector<TarvoCase *> cases;           // creation order
    std::map<QString, TarvoCase *> caseMap;   // by workDir
    bool textFormat = true;

private:
    void deleteCases();
    QString m_root;
};
