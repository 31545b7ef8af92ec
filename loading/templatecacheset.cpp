#include "templatecacheset.h"

#include "netlistreader.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QIODevice>

std::pair<NetData, bool> loadTemplateGeom(const QString &path)
{
    RegularFile file(path);
    if (!file.exists()) {
        TarvoMsg::console(QStringLiteral("Error - could not find subassembly: ") + file.fileName());
        return std::pair<NetData, bool>(NetData(), false);
    }
    if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        // Listed in the warning after an opening; a box for each instance of
        // the template would tell the same again and again.
        TarvoMsg::console(QStringLiteral("Cannot read ") + file.fileName() + QStringLiteral(": it ")
                          + unopenedFile(path).words);
        return std::pair<NetData, bool>(NetData(), false);
    }
    NetData net;
    readNetlist(net, &file, QString(), QString());
    file.close();
    return std::pair<NetData, bool>(std::move(net), true);
}

std::pair<QString, bool> loadTemplateFile(const QString &path)
{
    TextFileReader in(path); // listed in the warning after an opening when it is there
    if (in.isOpen())
        return std::pair<QString, bool>(in.readAll(), true);
    // The same wording serves constraint and formula files; one that is there
    // but cannot be read says why.
    TarvoMsg::console(QStringLiteral("### File containing formulas ") + path
                      + (in.check().present() ? QLatin1Char(' ') + in.check().words + QLatin1Char('!')
                                              : QStringLiteral(" not found!")));
    return std::pair<QString, bool>(QString(), false);
}

// The names are 20 characters each, trailing blanks included, so that the
// log lines of the three caches line up.
TemplateCacheSet::TemplateCacheSet()
    : geomCache(QStringLiteral("TemplateGeomCache   ")),
      constrCache(QStringLiteral("TemplateConstrCache ")),
      formulaCache(QStringLiteral("TemplateFormulaCache"))
{
    geomCache.loader = &loadTemplateGeom;
    constrCache.loader = &loadTemplateFile;
    formulaCache.loader = &loadTemplateFile;
}

TemplateCacheSet *TemplateCacheTable::setFor(const QString &dir)
{
    if (dir.isEmpty())
        return nullptr;

    qDebug() << QStringLiteral("SubAssemblyCache: %1/%2 cached dirs").arg(m_sets.size()).arg(maxSets);

    const QString subDir = findSubassembliesDir(dir);
    const auto found = m_sets.find(subDir);
    if (found != m_sets.end()) {
        qDebug() << "SubAssemblyCache: using existing cache for dir" << subDir;
        ++found->second.useCount;
        return &found->second;
    }

    if (m_sets.size() >= std::size_t(maxSets)) {
        // Fewest uses goes; the strict comparison keeps the first in key
        // order among equal counts.
        auto victim = m_sets.begin();
        for (auto it = m_sets.begin(); it != m_sets.end(); ++it)
            if (it->second.useCount < victim->second.useCount)
                victim = it;
        qDebug() << "SubAssemblyCache: removing cache for dir" << victim->first;
        m_sets.erase(victim);
    }

    qDebug() << "SubAssemblyCache: creating new cache for dir" << subDir;
    const auto made = m_sets.emplace(std::piecewise_construct, std::forward_as_tuple(subDir),
                                     std::forward_as_tuple());
    return &made.first->second;
}

TemplateCacheSet *SubAssemblyCache(const QString &dir)
{
    static TemplateCacheTable table;
    return table.setFor(dir);
}
