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
    // The soil table is read, then setDefaults() gives every field its value.
    TarvoGasParams();

    // The one place of the defaults: every field and option-name list.
    void setDefaults();
    void fromJson(const QJsonObject &obj);
    // Reads dir + "/solverconfig.jsn"; true when the file was opened.
    bool readFromFile(const QString &dir);

    // Fields in declaration order; their defaults are set by setDefaults().
    int ntype_gasLaw;
    QStringList ntype_gasLaw_names;
    int ntype_hydraulicsFormula;
    QStringList ntype_hydraulicsFormula_names;
    int ntype_gasMix;
    QStringList ntype_gasMix_names;
    int ntype_temperature;
    QStringList ntype_temperature_names;
    int CompAdvanced;
    bool ntype_transient;
    bool ntype_steady;
    double timeIntegration_start;
    double timeIntegration_end;
    double timeIntegration_scal;
    int ntype_jacobian;
    QStringList ntype_jacobian_names;
    int ntype_nonlinsolver;
    QStringList ntype_nonlinsolver_names;
    int ntype_linsolver;
    QStringList ntype_linsolver_names;
    double solver_simtol;
    double solver_opttol;
    double solver_mixtol;
    double solver_transtol;
    double FACT_OBJ_COMP_P;
    double FACT_OBJ_COMP_M;
    double FACT_OBJ_REG_P;
    double FACT_OBJ_REG_M;
    double REG_PAR_eps;
    double REG_PAR_R0;
    double REG_PAR_Preg;
    double REG_PAR_Rlam;
    double REG_PAR_atan_fact;
    double REG_PAR_stalled_tol;
    double REG_PAR_eps2;
    int legacyLine21;
    QStringList legacyLine21_names;
    int ntype_HTC;
    double HTC_value;
    int CompThermo;
    double tsoil;
    double tamb;
    QString legacyLine16;
    int legacyLine17;
    int legacyLine18;
    int legacyLine19;
    double legacyLine20;
    int legacyLine23;
    QStringList legacyLine23_names;
    double legacyLine24;
    QString solveType;
    double delta_flap;
    int legacyLine25;
    int legacyLine26;
    int legacyLine27;
    std::map<QString, QString> source;
    std::map<QString, QString> comment;
};
