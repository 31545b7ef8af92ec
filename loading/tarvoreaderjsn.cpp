// JSON-lines operations of TarvoReader.
//
// Placeholder until the JSON-lines reader is in: every operation reports that
// the flavour cannot be read here and reads nothing.

#include "tarvoreader.h"

#include <QDebug>

namespace {

int notAvailable(const char *operation)
{
    qWarning() << operation << ": JSON-lines network files cannot be read by this build";
    return 0;
}

} // namespace

int TarvoReader::readTopoAndScenJsn(const QString &, const QString &, const QString &)
{
    return notAvailable("TarvoReader::readTopoAndScenJsn");
}

void TarvoReader::readGeomJsn(QIODevice *, const QString &, const QString &)
{
    notAvailable("TarvoReader::readGeomJsn");
}

int TarvoReader::readScenarioJsn(const QString &, const QString &)
{
    return notAvailable("TarvoReader::readScenarioJsn");
}

int TarvoReader::readScenariofileJsnByPath(const QString &)
{
    return notAvailable("TarvoReader::readScenariofileJsnByPath");
}

int TarvoReader::readScenariofileJsn(QTextStream *)
{
    return notAvailable("TarvoReader::readScenariofileJsn");
}

int TarvoReader::readGasJsn(QIODevice *)
{
    notAvailable("TarvoReader::readGasJsn");
    return m_gasTable ? 0 : -1;
}

int TarvoReader::readGasParamsJsn(const QString &)
{
    return notAvailable("TarvoReader::readGasParamsJsn");
}
