#include "tarvogasparams.h"
#include "services/fileaccess.h"

#include "services/tarvoenv.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextStream>

SoilTempTable::SoilTempTable()
{
    readFile();
}

void SoilTempTable::readFile()
{
    ambientTemps.clear();
    soilTemps.clear();
    coefficients.clear();

    const QString path = userFile(QStringLiteral("tsoil_tamb.txt"));
    qsizetype lineNumber = 0; // lines read so far: the faulty one at a fault
    // A fault empties the table; one about a line names its place.
    TextFileReader in(path); // listed when it is there but cannot be read
    auto fault = [&](bool atLine) {
        ambientTemps.clear();
        soilTemps.clear();
        coefficients.clear();
        const QString text = QStringLiteral("tsoil_tamb.txt contains at least one invalid line! Data not used!")
                             + (atLine ? filePlace(path, lineNumber) : QString());
        // A line refused as too long is listed, with its file, in the one
        // warning after an opening: a message of its own would tell it twice.
        if (atLine && in.refusedLines() > 0 && recordingUnreadable())
            qWarning().noquote() << text;
        else
            TarvoMsg::info(text);
    };

    if (!in.isOpen()) {
        if (!in.check().present()) {
            fault(false);
            return;
        }
        // There but not readable (a pipe, too large ...): no invalid line,
        // the file and why.  While an opening lists such files for its one
        // warning, a message of its own would tell it twice.
        const QString why = QStringLiteral("tsoil_tamb.txt could not be read: %1 %2. Data not used!")
                                .arg(QDir::toNativeSeparators(path), in.check().words);
        if (recordingUnreadable())
            qWarning().noquote() << why;
        else
            TarvoMsg::info(why);
        return;
    }
    auto nextLine = [&]() {
        ++lineNumber;
        return in.readLine();
    };

    const QString degreeLine = nextLine();
    if (degreeLine.isEmpty() || !degreeLine.contains(QLatin1String("Degree")))
        return fault(true);
    const QString degreeText = nextLine();
    if (degreeText.isEmpty())
        return fault(true);
    const qint64 degree = degreeText.toInt();   // 0 when it is no integer
    if (degree < 0)
        return fault(true);
    const QString coeffLine = nextLine();
    if (coeffLine.isEmpty() || !coeffLine.contains(QLatin1String("Coefficients")))
        return fault(true);
    // A huge degree ends at the end of the file, where lines read empty.
    for (qint64 i = 0; i <= degree; ++i) {
        const QString line = nextLine();
        if (line.isEmpty())
            return fault(true);
        coefficients.append(line.toDouble());
    }
    const QString header = nextLine();
    if (header.isEmpty() || !header.contains(QLatin1String("tamb_degC ; tsoil_degC")))
        return fault(true);
    while (!in.atEnd()) {
        const QStringList pieces = nextLine().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        if (pieces.size() != 2)
            return fault(true);
        ambientTemps.append(pieces.at(0).toDouble());
        soilTemps.append(pieces.at(1).toDouble());
    }
}

TarvoGasParams::TarvoGasParams()
    : SoilTempTable()
{
    setDefaults();
}

void TarvoGasParams::setDefaults()
{
    ntype_gasLaw = 1;
    ntype_gasLaw_names = QStringList{"aga", "dc92", "papay", QString(), QString()};
    ntype_hydraulicsFormula = 0;
    ntype_hydraulicsFormula_names = QStringList{"hofer", "nikuradze"};
    ntype_gasMix = 1;
    ntype_gasMix_names = QStringList{"None", "decoupled", "strongly-decoupled"};
    ntype_temperature = 1;
    ntype_temperature_names = QStringList{"off", "auto", "fast", "exact"};
    CompAdvanced = 0;
    ntype_transient = false;
    ntype_steady = true;
    timeIntegration_start = 0.0;
    timeIntegration_end = 3600.0;
    timeIntegration_scal = 600.0;
    ntype_jacobian = 0;
    ntype_jacobian_names = QStringList{"exact", "numeric"};
    ntype_nonlinsolver = 0;
    ntype_nonlinsolver_names = QStringList{"cnewton", "brute_force", "scipy_solve"};
    ntype_linsolver = 0;
    ntype_linsolver_names = QStringList{"pardiso", "samg", "yaledirect"};
    solver_simtol = 1e-5;
    solver_opttol = 1e-5;
    solver_mixtol = 1e-5;
    solver_transtol = 1e-5;
    FACT_OBJ_COMP_P = 1000.0;
    FACT_OBJ_COMP_M = 1.0;
    FACT_OBJ_REG_P = 10.0;
    FACT_OBJ_REG_M = 1.0;
    REG_PAR_eps = 1e-5;
    REG_PAR_R0 = 0.01;
    REG_PAR_Preg = 0.0;
    REG_PAR_Rlam = 0.1;
    REG_PAR_atan_fact = 40.0;
    REG_PAR_stalled_tol = 1e-10;
    REG_PAR_eps2 = 1e-6;
    legacyLine21 = 1;
    legacyLine21_names = QStringList{"off", "on"};
    ntype_HTC = 1;
    HTC_value = 2.0;
    CompThermo = 0;
    tsoil = 283.15;
    tamb = 285.15;
    legacyLine16 = QStringLiteral("<none>");
    legacyLine17 = 2;
    legacyLine18 = 1;
    legacyLine19 = 15;
    legacyLine20 = 0.005;
    legacyLine23 = 0;
    legacyLine23_names = QStringList{"qust", "isoeuler"};
    legacyLine24 = 4000.0;
    solveType = QStringLiteral("Solve: auto ignore");
    delta_flap = 0.01;
    legacyLine25 = 1;
    legacyLine26 = 0;
    legacyLine27 = 15;
    source.clear();
    comment.clear();
}

namespace {

// A member of the field's JSON type replaces the value; anything else keeps it.
// An integer given with a fraction, or beyond 32 bits, keeps the value too.
void takeInt(const QJsonObject &obj, const char *key, int &field)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isDouble())
        field = v.toInt(field);
}

void takeDouble(const QJsonObject &obj, const char *key, double &field)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isDouble())
        field = v.toDouble();
}

void takeBool(const QJsonObject &obj, const char *key, bool &field)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isBool())
        field = v.toBool();
}

void takeMap(const QJsonObject &obj, const char *key, std::map<QString, QString> &field)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (!v.isObject())
        return;
    const QJsonObject inner = v.toObject();
    for (auto it = inner.begin(); it != inner.end(); ++it)
        field[it.key()] = it.value().isString() ? it.value().toString() : QString();
}

} // namespace

void TarvoGasParams::fromJson(const QJsonObject &obj)
{
    takeInt(obj, "ntype_gasLaw", ntype_gasLaw);
    takeInt(obj, "ntype_hydraulicsFormula", ntype_hydraulicsFormula);
    takeInt(obj, "ntype_gasMix", ntype_gasMix);
    takeInt(obj, "ntype_temperature", ntype_temperature);
    takeInt(obj, "CompAdvanced", CompAdvanced);
    takeBool(obj, "ntype_transient", ntype_transient);
    takeBool(obj, "ntype_steady", ntype_steady);
    takeDouble(obj, "timeIntegration_start", timeIntegration_start);
    takeDouble(obj, "timeIntegration_end", timeIntegration_end);
    takeDouble(obj, "timeIntegration_scal", timeIntegration_scal);
    takeInt(obj, "ntype_jacobian", ntype_jacobian);
    takeInt(obj, "ntype_nonlinsolver", ntype_nonlinsolver);
    takeInt(obj, "ntype_linsolver", ntype_linsolver);
    takeDouble(obj, "solver_simtol", solver_simtol);
    takeDouble(obj, "solver_opttol", solver_opttol);
    takeDouble(obj, "solver_mixtol", solver_mixtol);
    takeDouble(obj, "solver_transtol", solver_transtol);
    takeDouble(obj, "FACT_OBJ_COMP_P", FACT_OBJ_COMP_P);
    takeDouble(obj, "FACT_OBJ_COMP_M", FACT_OBJ_COMP_M);
    takeDouble(obj, "FACT_OBJ_REG_P", FACT_OBJ_REG_P);
    takeDouble(obj, "FACT_OBJ_REG_M", FACT_OBJ_REG_M);
    takeDouble(obj, "REG_PAR_eps", REG_PAR_eps);
    takeDouble(obj, "REG_PAR_R0", REG_PAR_R0);
    takeDouble(obj, "REG_PAR_Preg", REG_PAR_Preg);
    takeDouble(obj, "REG_PAR_Rlam", REG_PAR_Rlam);
    takeDouble(obj, "REG_PAR_atan_fact", REG_PAR_atan_fact);
    takeDouble(obj, "REG_PAR_stalled_tol", REG_PAR_stalled_tol);
    takeDouble(obj, "REG_PAR_eps2", REG_PAR_eps2);
    takeInt(obj, "ntype_HTC", ntype_HTC);
    takeDouble(obj, "HTC_value", HTC_value);
    takeInt(obj, "CompThermo", CompThermo);
    takeDouble(obj, "tsoil", tsoil);
    takeDouble(obj, "tamb", tamb);
    const QJsonValue st = obj.value(QLatin1String("solveType"));
    if (st.isString())
        solveType = st.toString();
    takeDouble(obj, "delta_flap", delta_flap);
    takeMap(obj, "source", source);
    takeMap(obj, "comment", comment);
}

bool TarvoGasParams::readFromFile(const QString &dir)
{
    const QString path = dir + QStringLiteral("/solverconfig.jsn");
    // A file that is not valid JSON, or holds no object, is not taken for one
    // of defaults: it is listed, with why, in the warning after an opening.
    QJsonObject object;
    FileCheck why;
    if (!readJsonObject(path, object, &why)) {
        qCritical().noquote() << "TarvoGasParams::readFromFile: cannot open file" << path + QStringLiteral(":")
                              << why.words;
        return false;
    }
    fromJson(object);
    return true;
}
