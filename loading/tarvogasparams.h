#pragma once
// Solver and gas-model parameters of a scenario, with their defaults, and the
// table of soil temperatures over ambient temperatures ("tsoil_tamb.txt").

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

class SoilTempTable
{
public:
    SoilTempTable();

    // Reads the user file "tsoil_tamb.txt" (or the built-in copy); on a fault
    // the table stays empty and the user is told.
    void readFile();

    QList<double> ambientTemps;   // degrees Celsius
    QList<double> soilTemps;      // degrees Celsius, index for index
    QList<double> coefficients;   // lowest power first
};

class TarvoGasParams : public SoilTempTable
{
public:
    TarvoGasParams();

    void setDefaults();
    void fromJson(const QJsonObject &obj);
    // Reads dir + "/solverconfig.jsn"; true when the file was opened.
    bool readFromFile(const QString &dir);

    int ntype_gasLaw = 1;
    QStringList ntype_gasLaw_names;
    int ntype_hydraulicsFormula = 0;
    QStringList ntype_hydraulicsFormula_names;
    int ntype_gasMix = 1;
    QStringList ntype_gasMix_names;
    int ntype_temperature = 1;
    QStringList ntype_temperature_names;
    int CompAdvanced = 0;
    bool ntype_transient = false;
    bool ntype_steady = true;
    double timeIntegration_start = 0.0;
    double timeIntegration_end = 3600.0;
    double timeIntegration_scal = 600.0;
    int ntype_jacobian = 0;
    QStringList ntype_jacobian_names;
    int ntype_nonlinsolver = 0;
    QStringList ntype_nonlinsolver_names;
    int ntype_linsolver = 0;
    QStringList ntype_linsolver_names;
    double solver_simtol = 1e-5;
    double solver_opttol = 1e-5;
    double solver_mixtol = 1e-5;
    double solver_transtol = 1e-5;
    double FACT_OBJ_COMP_P = 1000.0;
    double FACT_OBJ_COMP_M = 1.0;
    double FACT_OBJ_REG_P = 10.0;
    double FACT_OBJ_REG_M = 1.0;
    double REG_PAR_eps = 1e-5;
    double REG_PAR_R0 = 0.01;
    double REG_PAR_Preg = 0.0;
    double REG_PAR_Rlam = 0.1;
    double REG_PAR_atan_fact = 40.0;
    double REG_PAR_stalled_tol = 1e-10;
    double REG_PAR_eps2 = 1e-6;
    int legacyLine21 = 1;
    QStringList legacyLine21_names;
    int ntype_HTC = 1;
    double HTC_value = 2.0;
    int CompThermo = 0;
    double tsoil = 283.15;
    double tamb = 285.15;
    QString legacyLine16;
    int legacyLine17 = 2;
    int legacyLine18 = 1;
    int legacyLine19 = 15;
    double legacyLine20 = 0.005;
    int legacyLine23 = 0;
    QStringList legacyLine23_names;
    double legacyLine24 = 4000.0;
    QString solveType;
    double delta_flap = 0.01;
    int legacyLine25 = 1;
    int legacyLine26 = 0;
    int legacyLine27 = 15;
    std::map<QString, QString> source;
    std::map<QString, QString> comment;
};
