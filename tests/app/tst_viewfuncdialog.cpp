// The "Configure Draw" dialog over a small network: its form, the defaults
// of the constructor, every field a widget writes with the flags it raises,
// the colour range (data scans, display, resets, apply with its questions),
// the colour choosers, and the template table with its hand-over to the plot
// and the catalogue.

#include "app/viewfuncdialog.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/plotsettings.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"
#include "services/units.h"

#include "boxrecorder.h"
#include "elementfixtures.h"
#include "logcapture.h"
#include "wiringcheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString colorLong = QStringLiteral("pressure (gauge)");
const QString widthLong = QStringLiteral("pipe diameter");

// The widened bounds of a data range: a relative 1e-5 on each side, at
// least 1e-10.
double lowered(double x)
{
    return x - std::max(1e-5, std::abs(x)) * 1e-5;
}
double raised(double x)
{
    return x + std::max(1e-5, std::abs(x)) * 1e-5;
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// A small network: three nodes with the gauge pressures given (none when
// the list is empty) and two pipes with diameters 0.5 and 0.8.
void fillModel(NetData &model, const QStringList &pressures)
{
    const char *names[] = {"n1", "n2", "n3"};
    for (int i = 0; i < 3; ++i) {
        element n = makeElement({{"name", names[i]}, {"type", "n"}});
        n.insertUnique(QStringLiteral("x"), QString::number(i * 100));
        n.insertUnique(QStringLiteral("y"), QStringLiteral("0"));
        if (i < pressures.size())
            n.insertUnique(QStringLiteral("P.gauge"), pressures.at(i));
        model.addElement(n);
    }
    model.addElement(makeElement(
        {{"name", "p1"}, {"type", "p"}, {"node1", "n1"}, {"node2", "n2"}, {"D", "0.5"}}));
    model.addElement(makeElement(
        {{"name", "p2"}, {"type", "p"}, {"node1", "n2"}, {"node2", "n3"}, {"D", "0.8"}}));
}

// A dialog over its own model and settings.
struct Fixture
{
    explicit Fixture(const QStringList &pressures = {QStringLiteral("10"), QStringLiteral("-40"),
                                                     QStringLiteral("30")})
    {
        fillModel(model, pressures);
        dialog = std::make_unique<viewFuncDialog>(&model, &settings, QStringLiteral("/tmp"));
    }

    template <typename T>
    T *child(const char *name) const
    {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    QLineEdit *edit(const char *name) const { return child<QLineEdit>(name); }
    QComboBox *box(const char *name) const { return child<QComboBox>(name); }
    QTableWidget *table() const { return child<QTableWidget>("tableWidget_elements"); }

    void clearFlags()
    {
        dialog->restyleRequested = false;
        dialog->rebuildRequested = false;
    }

    // Fills the type rows as the main window does.
    void fillTable()
    {
        QStringList et, el, ot, ol;
        NetData::getTypesAndLabels(et, el, ot, ol);
        dialog->fillElementTable(et, el, ot, ol, false);
    }

    NetData model;
    PlotSettings settings;
    std::unique_ptr<viewFuncDialog> dialog;
};

// The record's fields by name, for the tables below.
QVariant field(const PlotSettings &s, const QString &name)
{
    static const std::map<QString, std::function<QVariant(const PlotSettings &)>> fields{
        {"firstColor", [](const PlotSettings &p) { return QVariant(p.firstColor); }},
        {"lastColor", [](const PlotSettings &p) { return QVariant(p.lastColor); }},
        {"saturation", [](const PlotSettings &p) { return QVariant(p.saturation); }},
        {"lightness", [](const PlotSettings &p) { return QVariant(p.lightness); }},
        {"symMag", [](const PlotSettings &p) { return QVariant(p.symMag); }},
        {"arrowMag", [](const PlotSettings &p) { return QVariant(p.arrowMag); }},
        {"labelMargin", [](const PlotSettings &p) { return QVariant(p.labelMargin); }},
        {"labelMag", [](const PlotSettings &p) { return QVariant(p.labelMag); }},
        {"nodeMag", [](const PlotSettings &p) { return QVariant(p.nodeMag); }},
        {"alphaSubnet", [](const PlotSettings &p) { return QVariant(p.alphaSubnet); }},
        {"edgeMag", [](const PlotSettings &p) { return QVariant(p.edgeMag); }},
        {"edgeConst", [](const PlotSettings &p) { return QVariant(p.edgeConst); }},
        {"zoomFact", [](const PlotSettings &p) { return QVariant(p.zoomFact); }},
        {"edgeShowFlow", [](const PlotSettings &p) { return QVariant(p.edgeShowFlow); }},
        {"minVal_edgeColor", [](const PlotSettings &p) { return QVariant(p.minVal_edgeColor); }},
        {"maxVal_edgeColor", [](const PlotSettings &p) { return QVariant(p.maxVal_edgeColor); }},
        {"colorScalePos", [](const PlotSettings &p) { return QVariant(p.colorScalePos); }},
        {"legendPos", [](const PlotSettings &p) { return QVariant(p.legendPos); }},
        {"fixAxesRatio", [](const PlotSettings &p) { return QVariant(p.fixAxesRatio); }},
        {"label_mode", [](const PlotSettings &p) { return QVariant(p.label_mode); }},
        {"widthFunc", [](const PlotSettings &p) { return QVariant(p.widthFunc); }},
        {"nodeSizeFunc", [](const PlotSettings &p) { return QVariant(p.nodeSizeFunc); }},
        {"nodeColorFunc", [](const PlotSettings &p) { return QVariant(p.nodeColorFunc); }},
        {"absWidth", [](const PlotSettings &p) { return QVariant(p.absWidth); }},
        {"absNodeColor", [](const PlotSettings &p) { return QVariant(p.absNodeColor); }},
        {"absNodeSize", [](const PlotSettings &p) { return QVariant(p.absNodeSize); }},
        {"logScaleWidth", [](const PlotSettings &p) { return QVariant(p.logScaleWidth); }},
        {"logScaleNodeSize", [](const PlotSettings &p) { return QVariant(p.logScaleNodeSize); }},
        {"showXYaxes", [](const PlotSettings &p) { return QVariant(p.showXYaxes); }},
        {"minNodeSize", [](const PlotSettings &p) { return QVariant(p.minNodeSize); }},
    };
    const auto it = fields.find(name);
    return it != fields.end() ? it->second(s) : QVariant(QStringLiteral("<unknown field>"));
}

} // namespace

class tst_viewfuncdialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initUnitTables();
        NetMetaData::instance();
    }

    void form_data();
    void form();
    void constructorDefaults();
    void boxWithoutItem();
    void lineEdits_data();
    void lineEdits();
    void notANumber_data();
    void notANumber();
    void boundWithoutValuesLeftAlone();
    void dialogGoesWhileTyping();
    void keptWhileTyping_data();
    void keptWhileTyping();
    void keptValueInTheBox_data();
    void keptValueInTheBox();
    void keptAfterEditLeft();
    void choices_data();
    void choices();
    void logScaleBoxes();
    void colorButtons_data();
    void colorButtons();
    void rangeScans_data();
    void rangeScans();
    void rangeDisplay();
    void absoluteValues();
    void noValues();
    void rangeSurvivesSwitch_data();
    void rangeSurvivesSwitch();
    void nodeColorKeepsEdgeRange();
    void resetAllValues();
    void applyBranches_data();
    void applyBranches();
    void okApplies();
    void configureColorsWidths();
    void updateAndOpen();
    void typeRows_data();
    void typeRows();
    void typeRowsOfTheCatalogue();
    void addDeleteReset();
    void handOver();
    void handOverRepeatedName();
};

// --- the form ------------------------------------------------------------------

void tst_viewfuncdialog::form_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("title") << "viewFuncDialog" << "windowTitle" << QVariant("Configure Draw");
    QTest::newRow("size grip") << "viewFuncDialog" << "sizeGripEnabled" << QVariant(true);
    QTest::newRow("first page") << "toolBox" << "currentIndex" << QVariant(0);
    QTest::newRow("abs header") << "label" << "text" << QVariant("abs.\nvalues ");
    QTest::newRow("log header") << "label_2" << "text" << QVariant("log-\nscale");
    QTest::newRow("colour editable") << "color_comboBox" << "editable" << QVariant(true);
    QTest::newRow("colour list") << "color_comboBox" << "maxVisibleItems" << QVariant(50);
    QTest::newRow("node colour list") << "nodeColor_comboBox" << "maxVisibleItems" << QVariant(50);
    QTest::newRow("node colour editable") << "nodeColor_comboBox" << "editable" << QVariant(true);
    QTest::newRow("width not editable") << "width_comboBox" << "editable" << QVariant(false);
    QTest::newRow("abs colour tip") << "absColor_checkBox" << "toolTip"
                                    << QVariant("if checked: absolute values are used for color");
    QTest::newRow("abs width tip") << "absWidth_checkBox" << "toolTip"
                                   << QVariant("if checked:  absolute values used for width");
    QTest::newRow("reset min") << "toolButton_ResetMin" << "text" << QVariant("Reset");
    QTest::newRow("reset max tip")
        << "toolButton_ResetMax" << "toolTip"
        << QVariant("Reset to currently stored user-defined max. value (might have been "
                    "re-calculated)");
    QTest::newRow("min node size min") << "minNodeSize_spinBox" << "minimum" << QVariant(1);
    QTest::newRow("min node size max") << "minNodeSize_spinBox" << "maximum" << QVariant(9);
    QTest::newRow("min node size prefix") << "minNodeSize_spinBox" << "prefix" << QVariant("min: ");
    QTest::newRow("log factor min") << "logFactorSpinBox" << "minimum" << QVariant(-15.0);
    QTest::newRow("log factor step") << "logFactorSpinBox" << "singleStep" << QVariant(0.1);
    QTest::newRow("log factor decimals") << "logFactorSpinBox" << "decimals" << QVariant(1);
    QTest::newRow("reset current") << "pushButton_resetMinMaxCurrent" << "text"
                                   << QVariant("Current Color Function");
    QTest::newRow("reset all") << "pushButton_resetMinMaxAll" << "text" << QVariant("All Values");
    QTest::newRow("magnitudes") << "groupBox_2" << "title" << QVariant("magnitudes");
    QTest::newRow("colour options") << "groupBox" << "title" << QVariant("color options");
    QTest::newRow("arrow caption") << "arrowMag_label" << "text" << QVariant("arrow size");
    QTest::newRow("flow placeholder") << "edgeShowFlow_lineEdit" << "placeholderText"
                                      << QVariant("color all active elements");
    QTest::newRow("no-flow button") << "pushButton_setEdgeColorNoFlow" << "text"
                                    << QVariant("NoFlow Edges");
    QTest::newRow("table columns") << "tableWidget_elements" << "columnCount" << QVariant(11);
    QTest::newRow("show caption") << "showProp_label" << "text" << QVariant("Show:");
    QTest::newRow("viewport disabled") << "viewport_comboBox" << "enabled" << QVariant(false);
    QTest::newRow("axes caption") << "label_3" << "text" << QVariant("show XY axes");
    QTest::newRow("save tip")
        << "pushButton_applyAndSave" << "toolTip"
        << QVariant("Apply settings and save to vfd.csv file in geometry directory");
    QTest::newRow("load text") << "pushButton_load" << "text" << QVariant(QString());
}

void tst_viewfuncdialog::form()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    WiringCheck check;
    Fixture f;
    QObject *o = object == QLatin1String("viewFuncDialog")
                     ? f.dialog.get()
                     : f.dialog->findChild<QObject *>(object);
    QVERIFY2(o, qPrintable(object));
    QCOMPARE(o->property(qPrintable(property)), expected);
    QVERIFY_WIRED(check);
}

// --- construction ------------------------------------------------------------------

void tst_viewfuncdialog::constructorDefaults()
{
    WiringCheck check;
    Fixture f;
    // What the record held before is replaced by the dialog's defaults.
    QCOMPARE(f.settings.colorFunc, QStringLiteral("P.gauge"));
    QCOMPARE(f.settings.nodeColorFunc, QStringLiteral("P.gauge"));
    QCOMPARE(f.settings.widthFunc, QStringLiteral("D"));
    QCOMPARE(f.settings.nodeSizeFunc, QStringLiteral("--- fixed ---"));
    QCOMPARE(f.box("color_comboBox")->currentText(), colorLong);
    QCOMPARE(f.box("nodeColor_comboBox")->currentText(), colorLong);
    QCOMPARE(f.box("width_comboBox")->currentText(), widthLong);
    QCOMPARE(f.box("nodeSize_comboBox")->currentIndex(), 0);
    QCOMPARE(f.box("nodeSize_comboBox")->itemText(0), QStringLiteral("--- fixed ---"));
    QVERIFY(!f.dialog->restyleRequested);
    QVERIFY(!f.dialog->rebuildRequested);
    QCOMPARE(f.dialog->typeRowCount, 0);
    QCOMPARE(f.dialog->vfdVersion, QStringLiteral("4302"));
    QVERIFY(f.dialog->vfdFile.isEmpty());
    QVERIFY(f.dialog->plotSettingsFile.isEmpty());

    // The colour function's range comes from its data, the others are unset.
    QVERIFY(near(f.dialog->userMinValues.at(colorLong), lowered(-40)));
    QVERIFY(near(f.dialog->userMaxValues.at(colorLong), raised(30)));
    QCOMPARE(f.dialog->userMinValues.at(widthLong), -1e30);
    QCOMPARE(f.dialog->userMaxValues.at(widthLong), 1e30);
    QVERIFY(near(f.settings.minVal_edgeColor, lowered(-40)));
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-40.0004"));
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("30.0003"));

    // A difference property is offered when its function is; a property that
    // is no function is not.
    QVERIFY(f.dialog->userMinValues.count(QStringLiteral("pressure difference")));
    QVERIFY(f.box("color_comboBox")->findText(QStringLiteral("pressure difference")) >= 0);
    QVERIFY(f.box("nodeColor_comboBox")->findText(QStringLiteral("pressure difference")) >= 0);
    QCOMPARE(f.box("color_comboBox")->findText(QStringLiteral("input pressure goal (m)")), -1);
    QCOMPARE(f.box("nodeSize_comboBox")->count(), f.box("nodeColor_comboBox")->count() + 2);

    // The rest of the form shows the record.
    QCOMPARE(f.edit("symMag_lineEdit")->text(), QString::number(f.settings.symMag));
    QCOMPARE(f.edit("zoomFactor_lineEdit")->text(), QStringLiteral("1.5"));
    QCOMPARE(f.child<QCheckBox>("absWidth_checkBox")->isChecked(), f.settings.absWidth);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::boxWithoutItem()
{
    // A function box without a current item leaves its field empty (a
    // catalogue without the default's long name ends so).
    WiringCheck check;
    Fixture f;
    QComboBox *width = f.box("width_comboBox");
    width->setCurrentIndex(-1);
    QCOMPARE(f.settings.widthFunc, QString());
    QVERIFY_WIRED(check);
}

// --- fields written by the widgets --------------------------------------------------

void tst_viewfuncdialog::lineEdits_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QVariant>("expected"); // invalid: the field keeps its value
    QTest::addColumn<bool>("restyle");
    QTest::addColumn<bool>("rebuild");

    QTest::newRow("first colour typed")
        << "firstColor_lineEdit" << "120" << true << "firstColor" << QVariant(120) << true << false;
    QTest::newRow("first colour set")
        << "firstColor_lineEdit" << "120" << false << "firstColor" << QVariant() << false << false;
    QTest::newRow("last colour typed")
        << "lastColor_lineEdit" << "300" << true << "lastColor" << QVariant(300) << true << false;
    QTest::newRow("last colour set")
        << "lastColor_lineEdit" << "300" << false << "lastColor" << QVariant() << false << false;
    QTest::newRow("saturation typed")
        << "saturation_lineEdit" << "99" << true << "saturation" << QVariant(99) << true << false;
    QTest::newRow("lightness typed")
        << "lightness_lineEdit" << "77" << true << "lightness" << QVariant(77) << true << false;
    QTest::newRow("lightness set")
        << "lightness_lineEdit" << "77" << false << "lightness" << QVariant() << false << false;
    QTest::newRow("symbols set")
        << "symMag_lineEdit" << "33" << false << "symMag" << QVariant(33) << true << false;
    QTest::newRow("symbols typed")
        << "symMag_lineEdit" << "33" << true << "symMag" << QVariant(33) << true << false;
    QTest::newRow("symbols no number")
        << "symMag_lineEdit" << "big" << false << "symMag" << QVariant() << false << false;
    QTest::newRow("arrows set")
        << "arrowMag_lineEdit" << "9" << false << "arrowMag" << QVariant(9) << true << true;
    QTest::newRow("label margin")
        << "labelMargin_lineEdit" << "12" << false << "labelMargin" << QVariant(12) << false << false;
    QTest::newRow("label size")
        << "labelMag_lineEdit" << "11" << true << "labelMag" << QVariant(11) << false << false;
    QTest::newRow("node marker")
        << "nodeMag_lineEdit" << "6" << false << "nodeMag" << QVariant(6) << false << false;
    QTest::newRow("node marker fraction")
        << "nodeMag_lineEdit" << "6.5" << false << "nodeMag" << QVariant() << false << false;
    QTest::newRow("transparency")
        << "alphaSubnet_lineEdit" << "40" << false << "alphaSubnet" << QVariant(40) << false << false;
    QTest::newRow("edge factor")
        << "edgeMag_lineEdit" << "2.5" << false << "edgeMag" << QVariant(2.5) << false << false;
    QTest::newRow("edge const")
        << "edgeConst_lineEdit" << "-0.25" << true << "edgeConst" << QVariant(-0.25) << false
        << false;
    QTest::newRow("zoom factor")
        << "zoomFactor_lineEdit" << "2" << false << "zoomFact" << QVariant(2.0) << false << false;
    QTest::newRow("zoom factor single precision")
        << "zoomFactor_lineEdit" << "1.1" << false << "zoomFact" << QVariant(double(1.1f)) << false
        << false;
    QTest::newRow("zoom factor no number")
        << "zoomFactor_lineEdit" << "fast" << false << "zoomFact" << QVariant() << false
        << false;
    QTest::newRow("flow property")
        << "edgeShowFlow_lineEdit" << "Q" << false << "edgeShowFlow" << QVariant("Q") << true
        << false;
    QTest::newRow("colour max")
        << "colorMax_lineEdit" << "55" << false << "maxVal_edgeColor" << QVariant(55.0) << true
        << false;
    QTest::newRow("colour min typed")
        << "colorMin_lineEdit" << "-5" << true << "minVal_edgeColor" << QVariant(-5.0) << true
        << false;
}

void tst_viewfuncdialog::lineEdits()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(QString, fieldName);
    QFETCH(QVariant, expected);
    QFETCH(bool, restyle);
    QFETCH(bool, rebuild);
    WiringCheck check;
    Fixture f;
    QLineEdit *e = f.dialog->findChild<QLineEdit *>(object);
    QVERIFY(e);
    // A setting nobody would pick, so that "unchanged" shows.
    e->clear();
    const QVariant before = field(f.settings, fieldName);
    f.clearFlags();
    if (typed)
        QTest::keyClicks(e, text);
    else
        e->setText(text);
    QCOMPARE(field(f.settings, fieldName), expected.isValid() ? expected : before);
    QCOMPARE(f.dialog->restyleRequested, restyle);
    QCOMPARE(f.dialog->rebuildRequested, rebuild);
    if (fieldName == QLatin1String("maxVal_edgeColor"))
        QCOMPARE(f.dialog->userMaxValues.at(colorLong), expected.toDouble());
    if (fieldName == QLatin1String("minVal_edgeColor"))
        QCOMPARE(f.dialog->userMinValues.at(colorLong), expected.toDouble());
    QVERIFY_WIRED(check);
}

// The number fields of the dialog, by object name: the settings field each
// writes.
const std::map<QString, QString> &numberFieldsOfTheDialog()
{
    static const std::map<QString, QString> fields{
        {"colorMin_lineEdit", "minVal_edgeColor"}, {"colorMax_lineEdit", "maxVal_edgeColor"},
        {"edgeMag_lineEdit", "edgeMag"},           {"edgeConst_lineEdit", "edgeConst"},
        {"arrowMag_lineEdit", "arrowMag"},         {"labelMargin_lineEdit", "labelMargin"},
        {"labelMag_lineEdit", "labelMag"},         {"symMag_lineEdit", "symMag"},
        {"nodeMag_lineEdit", "nodeMag"},           {"saturation_lineEdit", "saturation"},
        {"lightness_lineEdit", "lightness"},       {"firstColor_lineEdit", "firstColor"},
        {"lastColor_lineEdit", "lastColor"},       {"zoomFactor_lineEdit", "zoomFact"},
        {"alphaSubnet_lineEdit", "alphaSubnet"},
    };
    return fields;
}

void tst_viewfuncdialog::notANumber_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byApply"); // else Return ends the editing

    // Every line edit of the form but the flow property's takes a number:
    // the table covers them all.
    {
        Fixture f;
        for (QLineEdit *e : f.dialog->findChildren<QLineEdit *>()) {
            if (qobject_cast<QComboBox *>(e->parentWidget()) || qobject_cast<QAbstractSpinBox *>(e->parentWidget())
                || e->objectName() == QLatin1String("edgeShowFlow_lineEdit"))
                continue;
            if (!numberFieldsOfTheDialog().count(e->objectName()))
                QTest::addRow("%s: not in the table", qPrintable(e->objectName()))
                    << e->objectName() << QString() << false;
        }
    }
    for (const auto &entry : numberFieldsOfTheDialog()) {
        const QByteArray name = entry.first.toLatin1();
        QTest::addRow("%s: abc, Return", name.constData()) << entry.first << "abc" << false;
        QTest::addRow("%s: abc, Apply", name.constData()) << entry.first << "abc" << true;
        QTest::addRow("%s: emptied, Return", name.constData()) << entry.first << "" << false;
        QTest::addRow("%s: nan, Return", name.constData()) << entry.first << "nan" << false;
    }
}

void tst_viewfuncdialog::notANumber()
{
    // The user types a text that is no number into a number field: the
    // settings keep the value the field had, and when the user leaves the
    // field (Return) or applies, the dialog says that the text is no
    // number and the field shows the value again.
    QFETCH(QString, object);
    QFETCH(QString, typed);
    QFETCH(bool, byApply);
    QVERIFY2(numberFieldsOfTheDialog().count(object), "a line edit of the form without a row");
    const QString fieldName = numberFieldsOfTheDialog().at(object);
    WiringCheck check;
    Fixture f;
    QLineEdit *e = f.edit(qPrintable(object));
    QVERIFY(e);
    const QVariant before = field(f.settings, fieldName);
    const QString textBefore = e->text();
    QVERIFY(!textBefore.isEmpty());
    const QString caption = e == f.edit("colorMin_lineEdit")   ? QStringLiteral("min.")
                            : e == f.edit("colorMax_lineEdit") ? QStringLiteral("max.")
                                                               : QString();

    LogCapture log;
    e->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), typed);
    QCOMPARE(field(f.settings, fieldName), before);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is not a number")), 0);

    QSignalSpy applied(f.dialog.get(), &viewFuncDialog::apply);
    if (byApply)
        f.child<QPushButton>("pushButton_apply")->click();
    else
        QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(e->text(), textBefore);
    QCOMPARE(field(f.settings, fieldName), before);
    const QStringList told = log.texts(QtWarningMsg, QStringLiteral("is not a number"));
    QCOMPARE(told.size(), 1);
    // The log quotes the text: what was typed, the field's caption and the
    // value kept are in it.
    QVERIFY2(told.first().contains(typed), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("keeps its value ") + textBefore), qPrintable(told.first()));
    if (!caption.isEmpty())
        QVERIFY2(told.first().contains(caption), qPrintable(told.first()));
    // An apply goes on with the values kept.
    QCOMPARE(applied.count(), byApply ? 1 : 0);
    // Leaving the field again, now a number, tells nothing more.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is not a number")), 1);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::boundWithoutValuesLeftAlone()
{
    // A colour property without values leaves the min and max fields empty
    // with the hint "no values": that is the program's own text, and
    // leaving the field or applying tells nothing.
    WiringCheck check;
    Fixture f(QStringList{});
    QLineEdit *min = f.edit("colorMin_lineEdit");
    QLineEdit *max = f.edit("colorMax_lineEdit");
    QVERIFY(min && max);
    QVERIFY(min->text().isEmpty());
    QCOMPARE(min->placeholderText(), QStringLiteral("no values"));
    LogCapture log;
    QTest::keyClick(min, Qt::Key_Return);
    QTest::keyClick(max, Qt::Key_Return);
    f.child<QPushButton>("pushButton_apply")->click();
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is not a number")), 0);
    // Typing a word there and leaving: told, and the field empty again with
    // its hint.
    QTest::keyClicks(min, QStringLiteral("abc"));
    QTest::keyClick(min, Qt::Key_Return);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is not a number")), 1);
    QVERIFY(log.texts(QtWarningMsg).join(QString()).contains(QStringLiteral("abc")));
    QVERIFY(min->text().isEmpty());
    QCOMPARE(min->placeholderText(), QStringLiteral("no values"));
    QVERIFY_WIRED(check);
}

// --- the dialog going while a field is edited ---------------------------------

namespace {

// The line edits of the form that take a number, as the form has them:
// every line edit but those of the boxes and the flow property's.
QStringList numberEditsOfTheForm(const Fixture &f)
{
    QStringList names;
    for (QLineEdit *e : f.dialog->findChildren<QLineEdit *>()) {
        if (qobject_cast<QComboBox *>(e->parentWidget())
            || qobject_cast<QAbstractSpinBox *>(e->parentWidget())
            || e->objectName() == QLatin1String("edgeShowFlow_lineEdit"))
            continue;
        names << e->objectName();
    }
    names.sort();
    return names;
}

// The dialog shown and active on the page of the field, and the field
// clicked into, as a user reaches it.
bool reachField(Fixture &f, QLineEdit *e)
{
    auto *toolBox = f.child<QToolBox>("toolBox");
    for (int i = 0; i < toolBox->count(); ++i)
        if (toolBox->widget(i)->isAncestorOf(e))
            toolBox->setCurrentIndex(i);
    f.dialog->show();
    QApplication::setActiveWindow(f.dialog.get());
    if (!QTest::qWaitForWindowActive(f.dialog.get()))
        return false;
    QTest::mouseClick(e, Qt::LeftButton);
    return e->hasFocus();
}

// The field's text erased key by key from its end, then `text` typed key
// by key.
void retype(QLineEdit *e, const QString &text)
{
    QTest::keyClick(e, Qt::Key_End);
    for (int n = e->text().size(); n > 0; --n)
        QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

} // namespace

void tst_viewfuncdialog::dialogGoesWhileTyping()
{
    // The dialog goes (the main window ends) while a number field has the
    // focus and a text that is no number: the field's end of editing comes
    // while the children go and must not reach them.
    Fixture probe;
    for (const QString &object : numberEditsOfTheForm(probe)) {
        Fixture f;
        QLineEdit *e = f.edit(qPrintable(object));
        QVERIFY(e);
        QVERIFY(reachField(f, e));
        retype(e, QStringLiteral("12,5"));
        LogCapture log;
        f.dialog.reset();
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("is not a number")), 0);
    }
}

// --- what a number field keeps while the user types ------------------------

namespace {

// The caption the form shows beside a number field.
QString captionOf(const Fixture &f, const QString &object)
{
    QString label = object;
    if (object == QLatin1String("colorMin_lineEdit"))
        label = QStringLiteral("labelColorMin");
    else if (object == QLatin1String("colorMax_lineEdit"))
        label = QStringLiteral("labelColorMax");
    else
        label.replace(QLatin1String("_lineEdit"), QLatin1String("_label"));
    const QLabel *l = f.child<QLabel>(qPrintable(label));
    return l ? l->text() : QString();
}

// A start value no text typed below passes through: a whole number for the
// whole-number fields, else a fraction (the minimum below the data range's
// maximum, the maximum above its minimum).
QString startText(const Fixture &f, const QString &object)
{
    const QString fieldName = numberFieldsOfTheDialog().at(object);
    if (field(f.settings, fieldName).type() == QVariant::Int)
        return QStringLiteral("7");
    return object == QLatin1String("colorMin_lineEdit") ? QStringLiteral("-6.243")
                                                         : QStringLiteral("6.243");
}

// The texts that are no number: a decimal comma, a trailing letter, an
// emptied field, a word.  Typed key by key, most of them pass through
// prefixes that are numbers ("1", "12", "1e3"; erasing "6.243" passes
// "6.24" .. "6").
const QStringList noNumbers{QStringLiteral("12,5"), QStringLiteral("6,5"), QStringLiteral("1e3x"),
                            QString(), QStringLiteral("abc")};

// The stored colour range of the colour box's property, for a bound field.
QVariant storedBound(const Fixture &f, const QString &object)
{
    if (object == QLatin1String("colorMin_lineEdit"))
        return f.dialog->userMinValues.at(colorLong);
    if (object == QLatin1String("colorMax_lineEdit"))
        return f.dialog->userMaxValues.at(colorLong);
    return QVariant();
}

// A log line of a message as the batch mode writes it: quoted, its quotes
// escaped.
QString unquoted(QString line)
{
    if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
        line = line.mid(1, line.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\""));
    return line;
}

} // namespace

void tst_viewfuncdialog::keptWhileTyping_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("typed");
    // How the typing ends: "Apply" clicks the Apply button, "Return" presses
    // Return (the dialog's OK), "reopen" opens the dialog again from the
    // colour bar while the text is still in the field.
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QVariant>("taken"); // invalid: the text is no number

    Fixture f;
    for (const QString &object : numberEditsOfTheForm(f)) {
        const QByteArray name = object.toLatin1();
        if (!numberFieldsOfTheDialog().count(object)) {
            QTest::addRow("%s: no settings field known", name.constData())
                << object << QString() << QString() << QVariant();
            continue;
        }
        for (const QString &typed : noNumbers) {
            for (const char *leave : {"Apply", "Return", "reopen"})
                QTest::addRow("%s: \"%s\", %s", name.constData(), qPrintable(typed), leave)
                    << object << typed << QString::fromLatin1(leave) << QVariant();
        }
        // A number typed is taken, of course.
        const QVariant before = field(f.settings, numberFieldsOfTheDialog().at(object));
        const bool whole = before.type() == QVariant::Int;
        QTest::addRow("%s: a number, Apply", name.constData())
            << object << (whole ? QStringLiteral("12") : QStringLiteral("12.5"))
            << QStringLiteral("Apply") << (whole ? QVariant(12) : QVariant(12.5));
    }
}

void tst_viewfuncdialog::keptWhileTyping()
{
    // The user types a start value into a number field and applies it, then
    // types a text into it key by key: a text that is no number leaves the
    // settings and the stored colour range with the start value from the
    // moment it is no number, and when the typing ends the field shows the
    // start value again and the message names it; what the typing passed
    // through is not kept.
    QFETCH(QString, object);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QVariant, taken);
    QVERIFY2(numberFieldsOfTheDialog().count(object), "a number field of the form without a row");
    const QString fieldName = numberFieldsOfTheDialog().at(object);
    WiringCheck check;
    Fixture f;
    QLineEdit *e = f.edit(qPrintable(object));
    QVERIFY(e);
    auto *apply = f.child<QPushButton>("pushButton_apply");
    const QString start = startText(f, object);
    const QString caption = captionOf(f, object);
    QVERIFY(!caption.isEmpty());

    QVERIFY(reachField(f, e));
    retype(e, start);
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(e->text(), start);
    const QVariant kept = field(f.settings, fieldName);
    QVERIFY2(std::abs(kept.toDouble() - start.toDouble()) < 1e-6, qPrintable(kept.toString()));
    const QVariant keptBound = storedBound(f, object);

    LogCapture log;
    // A range made invalid by what the typing passed through would be asked
    // about: No, and the question is recorded.
    QStringList questions;
    TarvoMsg::AnswererGuard answerer([&questions](const TarvoMsg::Question &q) {
        questions << q.label;
        return TarvoMsg::Answer{};
    });
    QSignalSpy applied(f.dialog.get(), &viewFuncDialog::apply);
    QVERIFY(reachField(f, e));
    retype(e, typed);
    QCOMPARE(e->text(), typed);
    if (!taken.isValid()) {
        // Still typing: the settings hold the start value.
        QCOMPARE(field(f.settings, fieldName), kept);
        if (keptBound.isValid())
            QCOMPARE(storedBound(f, object), keptBound);
    }
    if (leave == QLatin1String("Return"))
        QTest::keyClick(e, Qt::Key_Return);
    else if (leave == QLatin1String("Apply"))
        QTest::mouseClick(apply, Qt::LeftButton);
    else
        f.dialog->updateAndOpen();
    QCOMPARE(questions, QStringList());
    QCOMPARE(applied.count(), leave == QLatin1String("reopen") ? 0 : 1);
    QCOMPARE(f.dialog->isVisible(), leave != QLatin1String("Return"));

    const QStringList told = log.texts(QtWarningMsg, QStringLiteral("is not a number"));
    if (taken.isValid()) {
        QCOMPARE(e->text(), typed);
        QCOMPARE(field(f.settings, fieldName), taken);
        QCOMPARE(told.size(), 0);
        if (keptBound.isValid())
            QCOMPARE(storedBound(f, object), taken);
    } else {
        QCOMPARE(e->text(), start);
        QCOMPARE(field(f.settings, fieldName), kept);
        if (keptBound.isValid())
            QCOMPARE(storedBound(f, object), keptBound);
        if (leave == QLatin1String("reopen")) {
            // The form is filled again from the settings: nothing to tell.
            QCOMPARE(told.size(), 0);
        } else {
            QCOMPARE(told.size(), 1);
            QCOMPARE(unquoted(told.first()),
                     QStringLiteral("\"%1\" is not a number: \"%2\" keeps its value %3.")
                         .arg(typed, caption, start));
        }
        // An apply now goes on with the start value.
        f.child<QPushButton>("pushButton_apply")->click();
        QCOMPARE(field(f.settings, fieldName), kept);
    }
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::keptValueInTheBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    for (const QString &typed : noNumbers)
        for (bool byReturn : {false, true})
            QTest::addRow("\"%s\", %s", qPrintable(typed), byReturn ? "Return" : "Apply")
                << typed << byReturn;
}

void tst_viewfuncdialog::keptValueInTheBox()
{
    // The road of the report, with the real message box answered by a
    // timer: maximum 6.243 applied, then a text typed into "max." key by
    // key and applied.  The box names 6.243, the field shows it, and the
    // settings' and the stored colour range keep it.
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    WiringCheck check;
    Fixture f;
    QLineEdit *max = f.edit("colorMax_lineEdit");
    auto *apply = f.child<QPushButton>("pushButton_apply");
    QVERIFY(max && apply);
    QVERIFY(reachField(f, max));
    retype(max, QStringLiteral("6.243"));
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(f.settings.maxVal_edgeColor, 6.243);

    BoxRecorder answerer;
    QStringList questions;
    TarvoMsg::AnswererGuard noQuestions([&questions](const TarvoMsg::Question &q) {
        questions << q.label;
        return TarvoMsg::Answer{};
    });
    QSignalSpy applied(f.dialog.get(), &viewFuncDialog::apply);
    QVERIFY(reachField(f, max));
    retype(max, typed);
    if (byReturn)
        QTest::keyClick(max, Qt::Key_Return);
    else
        QTest::mouseClick(apply, Qt::LeftButton);
    QTRY_COMPARE(applied.count(), 1);
    QCOMPARE(questions, QStringList());
    QCOMPARE(answerer.texts,
             QStringList{QStringLiteral("\"%1\" is not a number: \"max.\" keeps its value 6.243.")
                             .arg(typed)});
    QCOMPARE(max->text(), QStringLiteral("6.243"));
    QCOMPARE(f.settings.maxVal_edgeColor, 6.243);
    QCOMPARE(f.dialog->userMaxValues.at(colorLong), 6.243);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::choices_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QVariant>("value"); // index, check state or number
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("scale right") << "scale_comboBox" << QVariant(0) << "colorScalePos" << QVariant(1);
    QTest::newRow("scale top") << "scale_comboBox" << QVariant(1) << "colorScalePos" << QVariant(3);
    QTest::newRow("scale hidden") << "scale_comboBox" << QVariant(2) << "colorScalePos"
                                  << QVariant(0);
    QTest::newRow("legend lower right") << "legend_comboBox" << QVariant(4) << "legendPos"
                                        << QVariant(4);
    QTest::newRow("legend hidden") << "legend_comboBox" << QVariant(0) << "legendPos" << QVariant(0);
    QTest::newRow("aspect kept") << "aspectRatio_comboBox" << QVariant(0) << "fixAxesRatio"
                                 << QVariant(true);
    QTest::newRow("aspect free") << "aspectRatio_comboBox" << QVariant(1) << "fixAxesRatio"
                                 << QVariant(false);
    QTest::newRow("label mode") << "showProp_comboBox" << QVariant(1) << "label_mode"
                                << QVariant("name only");
    QTest::newRow("node size function")
        << "nodeSize_comboBox" << QVariant(2) << "nodeSizeFunc" << QVariant("<item 2>");
    QTest::newRow("node size fixed")
        << "nodeSize_comboBox" << QVariant(0) << "nodeSizeFunc" << QVariant("--- fixed ---");
    QTest::newRow("width function") << "width_comboBox" << QVariant(widthLong) << "widthFunc"
                                    << QVariant("D");
    QTest::newRow("abs width off") << "absWidth_checkBox" << QVariant(false) << "absWidth"
                                   << QVariant(false);
    QTest::newRow("abs node colour off") << "absNodeColor_checkBox" << QVariant(false)
                                         << "absNodeColor" << QVariant(false);
    QTest::newRow("abs node size off") << "absNodeSize_checkBox" << QVariant(false)
                                       << "absNodeSize" << QVariant(false);
    QTest::newRow("log width") << "checkBox_logScaleWidth" << QVariant(true) << "logScaleWidth"
                               << QVariant(true);
    QTest::newRow("log node size") << "checkBox_logScaleNodeSize" << QVariant(true)
                                   << "logScaleNodeSize" << QVariant(true);
    QTest::newRow("xy axes") << "xyAxes_checkBox" << QVariant(true) << "showXYaxes"
                             << QVariant(true);
    QTest::newRow("min node size") << "minNodeSize_spinBox" << QVariant(5) << "minNodeSize"
                                   << QVariant(5);
}

void tst_viewfuncdialog::choices()
{
    QFETCH(QString, object);
    QFETCH(QVariant, value);
    QFETCH(QString, fieldName);
    QFETCH(QVariant, expected);
    WiringCheck check;
    Fixture f;
    QWidget *w = f.dialog->findChild<QWidget *>(object);
    QVERIFY(w);
    if (auto *box = qobject_cast<QComboBox *>(w)) {
        // Away first, so that the choice is a change.
        const int index = value.type() == QVariant::String
                              ? box->findText(value.toString())
                              : value.toInt();
        QVERIFY(index >= 0);
        box->setCurrentIndex(index == 0 ? box->count() - 1 : 0);
        f.clearFlags();
        box->setCurrentIndex(index);
        if (expected.toString() == QLatin1String("<item 2>"))
            expected = NetMetaData::instance()->getPropShortName(box->itemText(2));
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setChecked(!value.toBool());
        f.clearFlags();
        button->click();
        QCOMPARE(button->isChecked(), value.toBool());
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        f.clearFlags();
        spin->setValue(value.toInt());
    }
    QCOMPARE(field(f.settings, fieldName), expected);
    // None of these changes the plot's items: the next apply only redraws.
    QVERIFY(!f.dialog->restyleRequested);
    QVERIFY(!f.dialog->rebuildRequested);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::logScaleBoxes()
{
    WiringCheck check;
    LogCapture log;
    Fixture f;
    QSignalSpy scale(f.dialog.get(), &viewFuncDialog::updateColorScale);
    auto *colorBox = f.child<QCheckBox>("checkBox_logScaleColor");
    auto *nodeBox = f.child<QCheckBox>("checkBox_logScaleNodeColor");

    // Either box sets both; each box announces its change once.
    colorBox->click();
    QVERIFY(nodeBox->isChecked());
    QVERIFY(f.settings.logScaleColor);
    QVERIFY(f.settings.logScaleNodeColor);
    QCOMPARE(scale.count(), 2);
    QCOMPARE(log.count(QtDebugMsg, "logScaleColor set to true"), 1);
    QCOMPARE(log.count(QtDebugMsg, "logScaleNodeColor set to true"), 1);

    nodeBox->click();
    QVERIFY(!colorBox->isChecked());
    QVERIFY(!f.settings.logScaleColor);
    QVERIFY(!f.settings.logScaleNodeColor);
    QCOMPARE(scale.count(), 4);

    f.child<QDoubleSpinBox>("logFactorSpinBox")->setValue(-3.5);
    QCOMPARE(f.settings.logFactor, -3.5);
    QCOMPARE(scale.count(), 5);
    QVERIFY(!f.dialog->restyleRequested);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::colorButtons_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QColor>("start");
    QTest::addColumn<bool>("restyle");

    QTest::newRow("edge labels") << "pushButton_setEdgeLabelsColor" << QColor(Qt::black) << true;
    QTest::newRow("node labels") << "pushButton_setNodeLabelsColor" << QColor(Qt::black) << true;
    QTest::newRow("background") << "pushButton_setBgrColor" << QColor(Qt::white) << false;
    QTest::newRow("inactive") << "pushButton_setEdgeColorInactive" << QColor(Qt::darkGray) << true;
    QTest::newRow("no flow") << "pushButton_setEdgeColorNoFlow" << QColor(Qt::darkGray) << true;
}

void tst_viewfuncdialog::colorButtons()
{
    QFETCH(QString, object);
    QFETCH(QColor, start);
    QFETCH(bool, restyle);
    WiringCheck check;
    Fixture f;
    auto colorOf = [&f, &object]() -> QColor {
        if (object.contains(QLatin1String("EdgeLabels")))
            return f.settings.edgeLabelsColor;
        if (object.contains(QLatin1String("NodeLabels")))
            return f.settings.nodeLabelsColor;
        if (object.contains(QLatin1String("Bgr")))
            return f.settings.bgrColor;
        if (object.contains(QLatin1String("Inactive")))
            return f.settings.edgeColorInactive;
        return f.settings.edgeColorNoFlow;
    };
    auto *button = f.dialog->findChild<QPushButton *>(object);
    QVERIFY(button);
    QList<TarvoDialogs::Request> requests;
    bool accept = false;
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        requests << r;
        TarvoDialogs::Answer a;
        a.accepted = accept;
        a.color = accept ? QColor(12, 200, 34) : QColor();
        return a;
    });

    // Cancel changes nothing.
    const QColor before = colorOf();
    f.clearFlags();
    button->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).kind, TarvoDialogs::Request::Color);
    QCOMPARE(requests.at(0).color, start);
    QVERIFY(requests.at(0).caption.isEmpty());
    QCOMPARE(colorOf(), before);
    QVERIFY(!f.dialog->restyleRequested);

    // A choice becomes the field and the button's 10 x 10 icon.
    accept = true;
    button->click();
    QCOMPARE(requests.at(1).color, start); // not the current setting
    QCOMPARE(colorOf(), QColor(12, 200, 34));
    QCOMPARE(f.dialog->restyleRequested, restyle);
    QVERIFY(!f.dialog->rebuildRequested);
    const QImage icon = button->icon().pixmap(10, 10).toImage();
    QCOMPARE(icon.size(), QSize(10, 10));
    QCOMPARE(QColor(icon.pixel(5, 5)), QColor(12, 200, 34));
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::keptAfterEditLeft()
{
    // A number typed and left (the focus goes to another field) is what the
    // field has when the user comes back: a text that is no number then
    // keeps that number (the settings hold it already), not the one applied
    // before.
    Fixture probe;
    for (const QString &object : numberEditsOfTheForm(probe)) {
        const QString fieldName = numberFieldsOfTheDialog().at(object);
        Fixture f;
        QLineEdit *e = f.edit(qPrintable(object));
        QLineEdit *other = f.edit(object == QLatin1String("colorMin_lineEdit") ? "colorMax_lineEdit"
                                                                              : "colorMin_lineEdit");
        QVERIFY(e && other);
        const bool whole = field(f.settings, fieldName).type() == QVariant::Int;
        const QString left = whole ? QStringLiteral("8") : QStringLiteral("8.5");
        QVERIFY(reachField(f, e));
        retype(e, startText(f, object));
        f.child<QPushButton>("pushButton_apply")->click();
        QVERIFY(reachField(f, e));
        retype(e, left);
        QTest::keyClick(e, Qt::Key_Tab);
        const QVariant kept = field(f.settings, fieldName);
        QCOMPARE(kept.toDouble(), left.toDouble());

        LogCapture log;
        QVERIFY(reachField(f, e));
        retype(e, QStringLiteral("12,5"));
        f.child<QPushButton>("pushButton_apply")->click();
        QCOMPARE(e->text(), left);
        QCOMPARE(field(f.settings, fieldName), kept);
        const QStringList told = log.texts(QtWarningMsg, QStringLiteral("is not a number"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(unquoted(told.first()).endsWith(QStringLiteral("keeps its value ") + left + QLatin1Char('.')),
                 qPrintable(told.first()));
    }
}

// --- value ranges --------------------------------------------------------------------

void tst_viewfuncdialog::rangeScans_data()
{
    QTest::addColumn<QStringList>("pressures");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");

    QTest::newRow("spread") << QStringList{"10", "-40", "30"} << lowered(-40) << raised(30);
    QTest::newRow("single 200") << QStringList{"200"} << 199.998 << 200.002;
    QTest::newRow("only zero") << QStringList{"0", "0"} << -1e-10 << 1e-10;
    QTest::newRow("tiny") << QStringList{"1e-7"} << 1e-7 - 1e-10 << 1e-7 + 1e-10;
    // No value: the inverted range of the scan, widened.
    QTest::newRow("no value") << QStringList{} << lowered(1e30) << raised(-1e30);
    QTest::newRow("no number") << QStringList{"high"} << lowered(1e30) << raised(-1e30);
}

void tst_viewfuncdialog::rangeScans()
{
    QFETCH(QStringList, pressures);
    QFETCH(double, lo);
    QFETCH(double, hi);
    WiringCheck check;
    Fixture f(pressures);
    // The constructor's choice of the colour function scanned it once.
    for (const auto *map : {&f.dialog->userMinValues, &f.dialog->dataMinValues})
        QVERIFY2(near(map->at(colorLong), lo), qPrintable(QString::number(map->at(colorLong))));
    for (const auto *map : {&f.dialog->userMaxValues, &f.dialog->dataMaxValues})
        QVERIFY2(near(map->at(colorLong), hi), qPrintable(QString::number(map->at(colorLong))));
    QCOMPARE(f.dialog->absValues.at(colorLong), false);
    // A range of no values is said so, not shown as numbers.
    const bool none = lo > 1e20;
    QCOMPARE(f.child<QLabel>("labelColor_min")->text(),
             none ? QStringLiteral("no values") : QStringLiteral("%1").arg(lo, 0, 'g', 6));
    QCOMPARE(f.child<QLabel>("labelColor_max")->text(),
             none ? QStringLiteral("no values") : QStringLiteral("%1").arg(hi, 0, 'g', 6));

    // "Current Color Function" scans again after a change of the data.
    element *n1 = findPtr(f.model.nodes, QStringLiteral("n1"));
    QVERIFY(n1);
    (*n1)[QStringLiteral("P.gauge")] = QStringLiteral("1000");
    f.dialog->on_pushButton_resetMinMaxCurrent_clicked();
    QVERIFY(near(f.dialog->dataMaxValues.at(colorLong), raised(1000)));
    QVERIFY(near(f.settings.maxVal_edgeColor, raised(1000)));
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("1000.01"));
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::rangeDisplay()
{
    WiringCheck check;
    Fixture f;
    // The unit label names the function and its default unit.
    QCOMPARE(f.child<QLabel>("labelColor_unit")->text(),
             QStringLiteral("P.gauge ") + defaultUnit(QStringLiteral("P.gauge")));
    QVERIFY(!defaultUnit(QStringLiteral("P.gauge")).isEmpty());

    // A stored range whose maximum lies below its minimum gives way to the
    // data range.
    f.dialog->userMinValues[colorLong] = 50;
    f.dialog->userMaxValues[colorLong] = 20;
    f.dialog->updateColorRangeDisplay();
    QVERIFY(near(f.settings.minVal_edgeColor, -40.0004));
    QVERIFY(near(f.settings.maxVal_edgeColor, 30.0003));

    // A valid stored range is shown as stored (in six digits).
    f.dialog->userMinValues[colorLong] = 1.23456789;
    f.dialog->userMaxValues[colorLong] = 20;
    f.dialog->updateColorRangeDisplay();
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("1.23457"));
    QCOMPARE(f.settings.minVal_edgeColor, 1.23457);
    QCOMPARE(f.dialog->userMinValues.at(colorLong), 1.23457);

    // The Reset tool buttons copy the data range into the line edits.
    f.clearFlags();
    f.child<QToolButton>("toolButton_ResetMin")->click();
    f.child<QToolButton>("toolButton_ResetMax")->click();
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-40.0004"));
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("30.0003"));
    QCOMPARE(f.dialog->userMinValues.at(colorLong), -40.0004);
    QVERIFY(f.dialog->restyleRequested);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::absoluteValues()
{
    WiringCheck check;
    Fixture f;
    auto *abs = f.child<QCheckBox>("absColor_checkBox");
    abs->click();
    QVERIFY(f.settings.absColor);
    QCOMPARE(f.dialog->absValues.at(colorLong), true);
    // The shown data range is that of the absolute values, and the stored
    // range follows it.
    QCOMPARE(f.child<QLabel>("labelColor_min")->text(), QStringLiteral("9.9999"));
    QCOMPARE(f.child<QLabel>("labelColor_max")->text(), QStringLiteral("40.0004"));
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("9.9999"));
    QCOMPARE(f.dialog->userMaxValues.at(colorLong), 40.0004);
    // The data maps keep the plain range.
    QVERIFY(near(f.dialog->dataMinValues.at(colorLong), lowered(-40)));

    // "Current Color Function" stores the plain range and clears the box.
    f.dialog->on_pushButton_resetMinMaxCurrent_clicked();
    QVERIFY(!abs->isChecked());
    QVERIFY(!f.settings.absColor);
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-40.0004"));

    // A typed range gives way to the data range of the new mode, both ways.
    f.edit("colorMin_lineEdit")->setText(QStringLiteral("0"));
    f.edit("colorMax_lineEdit")->setText(QStringLiteral("50"));
    abs->click();
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("9.9999"));
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("40.0004"));
    QCOMPARE(f.settings.minVal_edgeColor, 9.9999);
    f.edit("colorMin_lineEdit")->setText(QStringLiteral("0"));
    f.edit("colorMax_lineEdit")->setText(QStringLiteral("50"));
    abs->click();
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-40.0004"));
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("30.0003"));
    QCOMPARE(f.dialog->userMaxValues.at(colorLong), 30.0003);
    QVERIFY_WIRED(check);
}

// A colour property that no element carries: the labels and the range
// fields say "no values" instead of the scans' marks near 1e30, which stay
// stored; apply draws with the stand-in range and says that values are
// missing; the Reset buttons store no 0; a typed range is a range again.
void tst_viewfuncdialog::noValues()
{
    WiringCheck check;
    Fixture f(QStringList{});
    QLineEdit *minEdit = f.edit("colorMin_lineEdit");
    QLineEdit *maxEdit = f.edit("colorMax_lineEdit");
    QCOMPARE(f.child<QLabel>("labelColor_min")->text(), QStringLiteral("no values"));
    QCOMPARE(f.child<QLabel>("labelColor_max")->text(), QStringLiteral("no values"));
    for (QLineEdit *edit : {minEdit, maxEdit}) {
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->text()));
        QCOMPARE(edit->placeholderText(), QStringLiteral("no values"));
    }
    QVERIFY(f.dialog->userMinValues.at(colorLong) > 1e20);
    QVERIFY(f.dialog->userMaxValues.at(colorLong) < -1e20);
    QVERIFY(f.settings.minVal_edgeColor > 1e20);

    f.child<QToolButton>("toolButton_ResetMin")->click();
    f.child<QToolButton>("toolButton_ResetMax")->click();
    QVERIFY(minEdit->text().isEmpty());
    QVERIFY(f.dialog->userMinValues.at(colorLong) > 1e20);
    QVERIFY(f.dialog->userMaxValues.at(colorLong) < -1e20);

    f.dialog->on_pushButton_apply_clicked();
    QVERIFY(f.dialog->colorValuesMissing);
    QCOMPARE(f.settings.minVal_edgeColor, -1e-10);
    QCOMPARE(f.settings.maxVal_edgeColor, 1e-10);
    f.dialog->updateColorRangeDisplay();
    QVERIFY(minEdit->text().isEmpty());

    // A range typed by the user is drawn as typed.
    minEdit->setText(QStringLiteral("1"));
    maxEdit->setText(QStringLiteral("2"));
    QVERIFY(minEdit->placeholderText().isEmpty());
    f.dialog->on_pushButton_apply_clicked();
    QVERIFY(!f.dialog->colorValuesMissing);
    QCOMPARE(f.settings.minVal_edgeColor, 1.0);
    QCOMPARE(f.settings.maxVal_edgeColor, 2.0);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::rangeSurvivesSwitch_data()
{
    QTest::addColumn<QString>("typedMin");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("shownMin"); // after switching away and back

    QTest::newRow("typed range") << "12" << false << "12";
    QTest::newRow("typed range, absolute") << "12" << true << "12";
    // A stored minimum of 0 counts as no range: the data range comes back.
    QTest::newRow("minimum 0") << "0" << false << "-40.0004";
}

void tst_viewfuncdialog::rangeSurvivesSwitch()
{
    QFETCH(QString, typedMin);
    QFETCH(bool, absolute);
    QFETCH(QString, shownMin);
    WiringCheck check;
    Fixture f;
    QComboBox *color = f.box("color_comboBox");
    auto *abs = f.child<QCheckBox>("absColor_checkBox");
    if (absolute)
        abs->click();
    f.edit("colorMin_lineEdit")->setText(typedMin);
    f.edit("colorMax_lineEdit")->setText(QStringLiteral("25"));

    color->setCurrentIndex(color->findText(widthLong));
    QCOMPARE(f.settings.colorFunc, QStringLiteral("D"));
    QVERIFY(!abs->isChecked());
    QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("0.800008"));

    color->setCurrentIndex(color->findText(colorLong));
    QCOMPARE(f.settings.colorFunc, QStringLiteral("P.gauge"));
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), shownMin);
    QCOMPARE(abs->isChecked(), absolute);
    QCOMPARE(f.settings.absColor, absolute);
    if (typedMin != QLatin1String("0")) {
        QCOMPARE(f.edit("colorMax_lineEdit")->text(), QStringLiteral("25"));
        QCOMPARE(f.settings.minVal_edgeColor, 12.0);
        QCOMPARE(f.settings.maxVal_edgeColor, 25.0);
    }
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::nodeColorKeepsEdgeRange()
{
    WiringCheck check;
    Fixture f;
    f.edit("colorMin_lineEdit")->setText(QStringLiteral("-3"));
    f.edit("colorMax_lineEdit")->setText(QStringLiteral("3"));
    QComboBox *nodeColor = f.box("nodeColor_comboBox");
    const QString other = QStringLiteral("pressure");
    nodeColor->setCurrentIndex(nodeColor->findText(other));
    QCOMPARE(f.settings.nodeColorFunc, QStringLiteral("P"));
    // The node-colour function gets its (empty) data range stored ...
    QVERIFY(f.dialog->dataMinValues.count(other));
    QVERIFY(f.dialog->dataMinValues.at(other) > 1e20);
    // ... while the edge colour's range and display stay.
    QCOMPARE(f.settings.minVal_edgeColor, -3.0);
    QCOMPARE(f.settings.maxVal_edgeColor, 3.0);
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-3"));
    QCOMPARE(f.dialog->userMinValues.at(colorLong), -3.0);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::resetAllValues()
{
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.child<QCheckBox>("absColor_checkBox")->click();
    f.edit("colorMin_lineEdit")->setText(QStringLiteral("7"));
    f.child<QPushButton>("pushButton_resetMinMaxAll")->click();
    // Every catalogued property is scanned, functions or not, with its key
    // as it is.
    const auto &longNames = NetMetaData::instance()->getPropLongNameMap();
    QCOMPARE(f.dialog->dataMinValues.size(), longNames.size());
    QVERIFY(near(f.dialog->dataMaxValues.at(widthLong), raised(0.8)));
    QVERIFY(near(f.dialog->userMinValues.at(widthLong), lowered(0.5)));
    QVERIFY(f.dialog->dataMinValues.at(QStringLiteral("pressure difference")) > 1e20);
    QVERIFY(!f.child<QCheckBox>("absColor_checkBox")->isChecked());
    QCOMPARE(f.edit("colorMin_lineEdit")->text(), QStringLiteral("-40.0004"));
    QVERIFY(near(f.settings.minVal_edgeColor, -40.0004));
    QCOMPARE(log.count(QtDebugMsg, "resetMinMaxColorFuncValues finished in"), 1);
    QVERIFY_WIRED(check);
}

// --- apply ----------------------------------------------------------------------------

void tst_viewfuncdialog::applyBranches_data()
{
    QTest::addColumn<QStringList>("pressures");
    QTest::addColumn<QString>("minText"); // empty: the range as the reset left it
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<int>("answer"); // 1 Yes, 0 No
    QTest::addColumn<QString>("question"); // expected question's end, empty: none
    QTest::addColumn<bool>("applied");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    const QStringList spread{"10", "-40", "30"};
    const QString tiny = QStringLiteral("Proceed with a default tiny scala? (No-answer will skip action)?");
    const QString corrected =
        QStringLiteral("Proceed with a default/corrected scala? (No-answer will skip action)?");
    QTest::newRow("valid") << spread << "1" << "5" << 1 << "" << true << 1.0 << 5.0;
    QTest::newRow("data range") << spread << "" << "" << 1 << "" << true << -40.0004 << 30.0003;
    QTest::newRow("no data") << QStringList{} << "" << "" << 0 << "" << true << -1e-10 << 1e-10;
    QTest::newRow("equal, yes") << spread << "200" << "200" << 1 << corrected << true << 199.998
                                << 200.002;
    QTest::newRow("equal, no") << spread << "200" << "200" << 0 << corrected << false << 200.0
                               << 200.0;
    QTest::newRow("too close, yes") << spread << "1" << "1.000001" << 1 << corrected << true
                                    << lowered(1) << raised(1.000001);
    QTest::newRow("zero width, yes") << spread << "0" << "0" << 1 << corrected << true << -1e-10
                                     << 1e-10;
    QTest::newRow("reversed, yes") << spread << "50" << "20" << 1 << corrected << true
                                   << lowered(-40.0004) << raised(30.0003);
    QTest::newRow("reversed, no") << spread << "50" << "20" << 0 << corrected << false << 50.0
                                  << 20.0;
    // The data give no range either: only the tiny range is offered.
    QTest::newRow("only zero data, yes") << QStringList{"0"} << "3" << "3" << 1 << tiny << true
                                         << -1e-10 << 1e-10;
    QTest::newRow("only zero data, no") << QStringList{"0"} << "3" << "3" << 0 << tiny << false
                                        << 3.0 << 3.0;
    QTest::newRow("no data, typed, yes") << QStringList{} << "3" << "2" << 1 << tiny << true
                                         << -1e-10 << 1e-10;
}

void tst_viewfuncdialog::applyBranches()
{
    QFETCH(QStringList, pressures);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, applied);
    QFETCH(double, min);
    QFETCH(double, max);
    WiringCheck check;
    Fixture f(pressures);
    if (!minText.isEmpty()) {
        f.edit("colorMin_lineEdit")->setText(minText);
        f.edit("colorMax_lineEdit")->setText(maxText);
    }
    QStringList asked;
    TarvoMsg::AnswererGuard guard([&](const TarvoMsg::Question &q) {
        asked << q.label;
        TarvoMsg::Answer a;
        a.accepted = answer == 1;
        return a;
    });
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.child<QPushButton>("pushButton_apply")->click();

    if (question.isEmpty()) {
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join('|')));
    } else {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0),
                 QStringLiteral("You specified an invalid range (min>max or difference too "
                                "tiny)!\n")
                     + question);
    }
    QCOMPARE(spy.count(), applied ? 1 : 0);
    QVERIFY2(near(f.settings.minVal_edgeColor, min),
             qPrintable(QString::number(f.settings.minVal_edgeColor, 'g', 17)));
    QVERIFY2(near(f.settings.maxVal_edgeColor, max),
             qPrintable(QString::number(f.settings.maxVal_edgeColor, 'g', 17)));
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::okApplies()
{
    WiringCheck check;
    Fixture f;
    f.dialog->show();
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!f.dialog->isVisible());

    // Cancel hides and keeps what was written.
    f.dialog->show();
    f.edit("symMag_lineEdit")->setText(QStringLiteral("44"));
    f.child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.settings.symMag, 44);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::configureColorsWidths()
{
    WiringCheck check;
    Fixture f;
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    // Texts are matched without regard to case; empty groups stay.
    f.dialog->configureColorsWidths(QStringLiteral("PIPE DIAMETER"), false, QStringLiteral("0.1"),
                                    QStringLiteral("0.9"), QString(), false, QString(), false,
                                    QString(), false);
    QCOMPARE(f.settings.colorFunc, QStringLiteral("D"));
    QCOMPARE(f.settings.widthFunc, QStringLiteral("D"));
    QCOMPARE(f.settings.nodeColorFunc, QStringLiteral("P.gauge"));
    QVERIFY(f.settings.absWidth);
    QCOMPARE(f.settings.minVal_edgeColor, 0.1);
    QCOMPARE(f.settings.maxVal_edgeColor, 0.9);
    QCOMPARE(spy.count(), 1);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::updateAndOpen()
{
    WiringCheck check;
    Fixture f;
    f.child<QToolBox>("toolBox")->setCurrentIndex(2);
    f.settings.symMag = 31;
    f.settings.legendPos = 2;
    f.settings.widthFunc = QStringLiteral("P.gauge");
    f.dialog->updateAndOpen();
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.child<QToolBox>("toolBox")->currentIndex(), 0);
    QCOMPARE(f.edit("symMag_lineEdit")->text(), QStringLiteral("31"));
    QCOMPARE(f.box("legend_comboBox")->currentIndex(), 2);
    QCOMPARE(f.box("width_comboBox")->currentText(), colorLong);
    QCOMPARE(f.settings.widthFunc, QStringLiteral("P.gauge"));
    QVERIFY_WIRED(check);
}

// --- the template table --------------------------------------------------------------

void tst_viewfuncdialog::typeRows_data()
{
    QTest::addColumn<QString>("type");
    // Columns 0 and 2 to 10; "symMag", "nodeMag" and "half" stand for the
    // setting's value (half the symbol size, truncated).
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("pipe") << "p"
                          << QStringList{"pipes", "symMag", "", "(name)", "#000000", "", "127", "",
                                         "127", ""};
    QTest::newRow("valve") << "v"
                           << QStringList{"valves", "symMag", "", "(name)", "#000000", "", "127",
                                          "", "127", ""};
    QTest::newRow("internal nodes") << "n"
                                    << QStringList{"nodes: internal", "nodeMag", "", "(name)",
                                                   "#000000", "", "127", "", "", ""};
    QTest::newRow("sub-assembly") << "sub"
                                  << QStringList{"subassemblies", "symMag", "", "(name)",
                                                 "#000000", "", "127", "", "", ""};
    // The box names are compared without regard to case.
    QTest::newRow("text box") << "tbox"
                              << QStringList{"element info boxes", "half", "", "(name)", "#55aa00",
                                             "lightgray", "127", "lightgray", "50",
                                             "Calibri,8,-1,5,50,1,0,0,0,0"};
    QTest::newRow("sub-network box") << "subBox"
                                     << QStringList{"subnet boxes", "half", "", "(name)",
                                                    "lightblue", "#646464", "180", "lightgray",
                                                    "150", "Calibri,8,-1,5,50,1,0,0,0,0"};
    QTest::newRow("demand") << "demand"
                            << QStringList{"nodes: demands", "half", "", "(name)", "#000000", "",
                                           "127", "", "", ""};
}

void tst_viewfuncdialog::typeRows()
{
    QFETCH(QString, type);
    QFETCH(QStringList, texts);
    WiringCheck check;
    Fixture f;
    f.settings.symMag = 21;
    f.settings.nodeMag = 5;
    const QStringList et{"p", "v"};
    const QStringList el{"pipes", "valves"};
    const QStringList ot{"n", "sub", "tbox", "subBox", "demand"};
    const QStringList ol{"nodes: internal", "subassemblies", "element info boxes", "subnet boxes",
                         "nodes: demands"};
    f.dialog->fillElementTable(et, el, ot, ol, false);
    QTableWidget *t = f.table();
    QCOMPARE(f.dialog->typeRowCount, 7);
    QCOMPARE(t->rowCount(), 7);
    QCOMPARE(f.dialog->otherLabels, ol);

    const int row = et.contains(type) ? et.indexOf(type) : et.size() + ot.indexOf(type);
    QCOMPARE(t->item(row, 1)->text(), type);
    QCOMPARE(t->item(row, 0)->text(), texts.at(0));
    for (int c = 2; c < 11; ++c) {
        QString expected = texts.at(c - 1);
        if (expected == QLatin1String("symMag"))
            expected = QStringLiteral("21");
        else if (expected == QLatin1String("nodeMag"))
            expected = QStringLiteral("5");
        else if (expected == QLatin1String("half"))
            expected = QStringLiteral("10");
        QCOMPARE(t->item(row, c)->text(), expected);
    }
    QCOMPARE(t->item(row, 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(t->item(row, 1)->flags(), Qt::NoItemFlags);
    QCOMPARE(t->item(row, 3)->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
    QVERIFY(t->item(row, 4)->flags() & Qt::ItemIsEditable);
    const QString icon = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/") + type
                         + QStringLiteral(".svg");
    QCOMPARE(f.dialog->templateIcons.at(type), icon);
    QVERIFY(t->verticalHeaderItem(row));
    QVERIFY(t->verticalHeaderItem(row)->text().isEmpty());
    // The first apply handed the row to the plot.
    QCOMPARE(f.settings.templateSize.at(type), t->item(row, 2)->text().toInt());
    QCOMPARE(f.settings.templateIcon.at(type), icon);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::typeRowsOfTheCatalogue()
{
    // The main window's lists: one row per listed type, in their order.
    WiringCheck check;
    Fixture f;
    f.fillTable();
    QStringList et, el, ot, ol;
    NetData::getTypesAndLabels(et, el, ot, ol);
    QVERIFY(!et.isEmpty());
    QCOMPARE(f.dialog->typeRowCount, et.size() + ot.size());
    const QStringList types = et + ot;
    for (int r = 0; r < types.size(); ++r)
        QCOMPARE(f.table()->item(r, 1)->text(), types.at(r));
    QCOMPARE(f.table()->item(0, 0)->text(), el.at(0));
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::addDeleteReset()
{
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.fillTable();
    QTableWidget *t = f.table();
    const int types = f.dialog->typeRowCount;
    auto shortName = [t](int row) { return t->item(row, 1)->text(); };
    QPushButton *add = f.child<QPushButton>("pushButton_add");
    QPushButton *del = f.child<QPushButton>("pushButton_delete");

    add->click();
    add->click();
    QCOMPARE(t->rowCount(), types + 2);
    QCOMPARE(shortName(types), QStringLiteral("temp%1").arg(types));
    QCOMPARE(shortName(types + 1), QStringLiteral("temp%1").arg(types + 1));
    QCOMPARE(t->item(types, 0)->text(), QStringLiteral("template"));
    QCOMPARE(t->item(types, 0)->flags(), Qt::NoItemFlags);
    QVERIFY(t->item(types, 1)->flags() & Qt::ItemIsEditable);
    QCOMPARE(t->item(types, 2)->text(), QString::number(f.settings.symMag));
    QCOMPARE(t->item(types, 3)->flags(), Qt::ItemFlags(Qt::ItemIsSelectable));
    QCOMPARE(t->item(types, 7)->text(), QStringLiteral("127"));
    QCOMPARE(t->item(types, 9)->text(), QString());

    // A type row may not go; nor may nothing.
    t->setCurrentCell(0, 2);
    del->click();
    t->setCurrentCell(-1, -1);
    del->click();
    QCOMPARE(t->rowCount(), types + 2);
    QCOMPARE(log.count(QtInfoMsg, "Deleting this row is not allowed!"), 2);

    // After deleting the first added row, the next one takes a free name.
    t->setCurrentCell(types, 2);
    del->click();
    QCOMPARE(t->rowCount(), types + 1);
    add->click();
    QCOMPARE(shortName(types), QStringLiteral("temp%1").arg(types + 1));
    QCOMPARE(shortName(types + 1), QStringLiteral("temp%1").arg(types + 2));
    // A name in other letter case is taken too.
    t->item(types + 1, 1)->setText(QStringLiteral("TEMP%1").arg(types + 2));
    add->click();
    QCOMPARE(shortName(types + 2), QStringLiteral("temp%1").arg(types + 3));

    // Reset drops the template rows and applies.
    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.child<QPushButton>("pushButton_reset")->click();
    QCOMPARE(t->rowCount(), types);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(shortName(0), f.dialog->edgeTypes.value(0));
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::handOver()
{
    WiringCheck check;
    Fixture f;
    f.fillTable();
    QTableWidget *t = f.table();
    const int types = f.dialog->typeRowCount;
    f.child<QPushButton>("pushButton_add")->click();
    t->item(types, 1)->setText(QStringLiteral("  valveBig "));
    t->item(types, 2)->setText(QStringLiteral(" 44"));
    t->item(types, 5)->setText(QStringLiteral("red "));
    f.child<QPushButton>("pushButton_add")->click();

    QSignalSpy spy(f.dialog.get(), &viewFuncDialog::apply);
    f.child<QPushButton>("pushButton_apply")->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(f.dialog->templateRows.size()), types + 2);
    const QStringList row = f.dialog->templateRows.at(QStringLiteral("VALVEBIG"));
    QCOMPARE(row.size(), 11);
    QCOMPARE(row.at(0), QStringLiteral("template"));
    QCOMPARE(row.at(1), QStringLiteral("valveBig"));
    QCOMPARE(row.at(5), QStringLiteral("red"));
    // The plot's maps hold every row.
    QCOMPARE(int(f.settings.templateSize.size()), types + 2);
    QCOMPARE(f.settings.templateSize.at(QStringLiteral("valveBig")), 44);
    QCOMPARE(f.settings.templateColor.at(QStringLiteral("valveBig")), QStringLiteral("red"));
    QCOMPARE(f.settings.templateIcon.at(QStringLiteral("p")), f.dialog->templateIcons.at("p"));
    QCOMPARE(f.settings.templateIcon.count(QStringLiteral("valveBig")), size_t(1));
    QVERIFY(f.settings.templateIcon.at(QStringLiteral("valveBig")).isEmpty());

    // The names are the allowed values of "vis.template", the last its default.
    const QString last = t->item(types + 1, 1)->text();
    QStringList names;
    for (int r = 0; r < t->rowCount(); ++r)
        names << t->item(r, 1)->text().trimmed();
    NetMetaData *meta = NetMetaData::instance();
    QCOMPARE(meta->getAllowedValues(keyVisTemplate, QString()), names);
    QCOMPARE(meta->getDefaultValue(keyVisTemplate), last);
    QVERIFY_WIRED(check);
}

void tst_viewfuncdialog::handOverRepeatedName()
{
    WiringCheck check;
    LogCapture log;
    Fixture f;
    f.fillTable();
    QTableWidget *t = f.table();
    const int types = f.dialog->typeRowCount;
    for (int i = 0; i < 3; ++i)
        f.child<QPushButton>("pushButton_add")->click();
    // The first added row repeats a type's name in other letter case.
    const QString typeName = t->item(0, 1)->text();
    t->item(types, 1)->setText(typeName.toUpper() == typeName ? typeName.toLower()
                                                              : typeName.toUpper());
    t->item(types, 2)->setText(QStringLiteral("99"));
    f.child<QPushButton>("pushButton_apply")->click();

    // The repeating row stays out, named in one message; every other row,
    // the later ones too, reaches the plot.
    QCOMPARE(log.count(QtInfoMsg, t->item(types, 1)->text()), 1);
    QCOMPARE(log.count(QtInfoMsg, "Wrong templatesSizeLabel list"), 0);
    QCOMPARE(f.dialog->templateRows.at(typeName).size(), 11);
    QCOMPARE(int(f.settings.templateSize.size()), types + 2);
    QCOMPARE(f.settings.templateSize.at(typeName), t->item(0, 2)->text().toInt());
    QVERIFY(f.settings.templateSize.count(t->item(types + 2, 1)->text()));
    const QStringList allowed =
        NetMetaData::instance()->getAllowedValues(keyVisTemplate, QString());
    QCOMPARE(allowed.size(), types + 2);
    QVERIFY_WIRED(check);
}

QTEST_MAIN(tst_viewfuncdialog)
#include "tst_viewfuncdialog.moc"
