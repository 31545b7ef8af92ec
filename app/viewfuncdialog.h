#pragma once
// The "Configure Draw" dialog of the main plot.  It edits the main plot's
// PlotSettings live, field by field: the properties that colour and size edges
// and nodes, the edge-colour range with its absolute-value and log-scale
// options, magnitudes, hue options and fixed colours, label mode, colour-scale
// and legend positions, aspect ratio, zoom factor and sub-network
// transparency.  It also holds the per-element-type symbol and label template
// table and the value ranges of all drawing properties.
//
// Nothing is redrawn by the dialog itself: every change lands in the settings
// record at once and raises restyleRequested or rebuildRequested where the
// plot's items must change; the owner redraws when apply() is emitted and then
// clears both flags.  GUI thread only.

#include "plot/plotsettings.h"
#include "services/fileaccess.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class NetData;
class NetMetaData;
class QComboBox;
class QEvent;
class QLineEdit;
class QPushButton;
class QTableWidgetItem;
class Ui_viewFuncDialog;
struct ValueRangeMaps;

class viewFuncDialog : public QDialog
{
    Q_OBJECT

public:
    // Maps keyed by a property's long name, in plain case-sensitive order.
    using RangeMap = std::map<QString, double>;
    using FlagMap = std::map<QString, bool>;

    // network and settings are not owned and must outlive the dialog;
    // viewPath is the view's working directory (the Load button's fallback
    // start).  Fills the function lists and the form; leaves both flags
    // false.
    viewFuncDialog(NetData *network, PlotSettings *settings, const QString &viewPath,
                   QWidget *parent = nullptr);
    ~viewFuncDialog() override;

    // The template table's type rows with their defaults for the given
    // element types and labels (as NetData::getTypesAndLabels gives them);
    // unless skipFiles, then reads vfdFile and plotSettingsFile (those not
    // blank) and fills the form from the settings.  Always ends with the
    // apply procedure.
    void fillElementTable(const QStringList &edgeTypes, const QStringList &edgeLabels,
                          const QStringList &otherTypes, const QStringList &otherLabels,
                          bool skipFiles);
    // The type rows with their defaults for the stored element types and
    // no template row; no apply.
    void resetTemplateTable();
    // Reads a view settings file into the template table: its rows replace
    // the table's rows from the top, later rows of the table stay.  Console
    // lines and information messages tell what went wrong.
    void readVfdFile(const QString &path);
    // A view settings file read into memory, for readVfdLines.
    static TextFileLines readVfdText(const QString &path);
    // What readVfdFile does, with the file read before.
    void readVfdLines(const TextFileLines &text);
    // Writes the template table to a view settings file (UTF-8, through a
    // save file); a failure is reported with a warning naming the file.
    void writeVfdFile(const QString &path);

    // The "contents" cell of a template row holds the label contents in
    // brackets, its line breaks as ";<br />;" and its commas as "&#44;".
    // decodeLabelContents removes the brackets and restores the commas (line
    // breaks stay encoded); encodeLabelContents encodes an edited text.
    static QString decodeLabelContents(const QString &cellText);
    static QString encodeLabelContents(const QString &contents);

    // Recomputes the value ranges of every catalogued property and shows the
    // colour property's range (showResetColorRange); GUI thread.
    void resetMinMaxColorFuncValues();
    // The same computation on the global thread pool over a snapshot of the
    // model, after cancelling and waiting for a task still running.  Its
    // result is taken over on the GUI thread when it belongs to the last
    // start; the task never touches the model or the dialog.
    void startRangeTask();
    // Cancels a running range task and waits until it has ended (an opening
    // resets the model, the dialog and the window go).
    void cancelRangeTask();
    // True while a range task started here has not ended.
    bool rangeTaskRunning() const;
    // While set, range tasks wait at their start until released or
    // cancelled, so that tests act while a task surely runs.
    static void holdRangeTasks(bool hold);
    // The number of range tasks waiting at that hold now.
    static int rangeTasksHeld();
    // What a range task shares with the GUI thread.
    struct RangeTask;
    // Recomputes the range of the property `key` and makes it the shown
    // colour range.
    void resetMinMaxOfFunction(const QString &key);
    // Shows the data range of the colour property (absolute values when its
    // flag is set) and takes its stored range into the settings record.
    void updateColorRangeDisplay();
    // The end of resetMinMaxColorFuncValues: the colour property's data range
    // becomes the shown and the settings' colour range.
    void showResetColorRange();
    // Copies the settings record into the widgets (the colour range line
    // edits excepted).
    void updateFormFromSettings();

    // Paths of "vfd.csv" and "plotsettings.ini" of the case directory; empty
    // until the owner sets them.
    QString vfdFile;
    QString plotSettingsFile;

private:
    NetData *netData;         // the main window's network model
    NetMetaData *metaData;    // its catalogue
    PlotSettings *settings;   // the main plot's settings record

public:
    QString viewPath;

    // Set by the slots whose change needs more than a plain redraw; cleared
    // by the owner after it has redrawn on apply().
    bool restyleRequested;
    bool rebuildRequested;

    // Set by the last apply when no element has a value of the colour
    // property (its data range is the scans' inverted mark): the colour range
    // is then a stand-in, not a range of values.
    bool colorValuesMissing = false;

    // Long names whose colour range the user set (typed, reset to the data
    // or switched to absolute values) since the last range task started; the
    // task's result leaves their stored ranges as they are.
    std::set<QString> rangesSetByUser;

    // Stored colour range per property (-1e30 / 1e30: never set) and its
    // absolute-value flag.
    RangeMap userMinValues;
    RangeMap userMaxValues;
    FlagMap absValues;

    // Number of element-type rows at the top of the template table.
    int typeRowCount;
    // The template table as last handed to the plot (short name -> 11 texts)
    // and the symbol file of each row.
    PlotSettings::TemplateRows templateRows;
    PlotSettings::TemplateTexts templateIcons;

private:
    Ui_viewFuncDialog *ui;

public:
    // Widened data range per property, as of the last reset.
    RangeMap dataMinValues;
    RangeMap dataMaxValues;

    // The element types and labels of the type rows, kept for Reset.
    QStringList edgeTypes;
    QStringList edgeLabels;
    QStringList otherTypes;
    QStringList otherLabels;

    QString vfdVersion;

signals:
    // The settings record is complete; the plot must be redrawn as the two
    // flags ask.
    void apply();
    // A colour log-scale option or the log factor changed; the colour bar
    // must be rebuilt.
    void updateColorScale();

public slots:
    void on_pushButton_load_clicked();
    void on_pushButton_apply_clicked();
    void on_pushButton_reset_clicked();
    void on_pushButton_resetMinMaxAll_clicked();
    void on_pushButton_resetMinMaxCurrent_clicked();
    // Brings the dialog up on "Properties Displayed" with the current
    // settings (a double click on the plot's colour bar).
    void updateAndOpen();
    void switchToPlotConf();
    // Selects the given functions and range as a user would (each group only
    // when its text is not empty), then applies.
    void configureColorsWidths(QString user_edgeColor, bool user_absEdgeColor,
                               QString user_minVal_edgeColor, QString user_maxVal_edgeColor,
                               QString user_width, bool user_absWidth, QString user_nodeColor,
                               bool user_absNodeColor, QString user_nodeSize,
                               bool user_absNodeSize);

private slots:
    void on_showProp_comboBox_currentIndexChanged(int index);
    void on_lastColor_lineEdit_textEdited(const QString &text);
    void on_firstColor_lineEdit_textEdited(const QString &text);
    void on_pushButton_setEdgeLabelsColor_clicked();
    void on_pushButton_setNodeLabelsColor_clicked();
    void on_pushButton_setBgrColor_clicked();
    void on_saturation_lineEdit_textEdited(const QString &text);
    void on_lightness_lineEdit_textEdited(const QString &text);
    void on_symMag_lineEdit_textChanged(const QString &text);
    void on_arrowMag_lineEdit_textChanged(const QString &text);
    void on_colorMax_lineEdit_textChanged(const QString &text);
    void on_colorMin_lineEdit_textChanged(const QString &text);
    void on_edgeShowFlow_lineEdit_textChanged(const QString &arg1);
    void on_absColor_checkBox_toggled(bool checked);
    void on_absWidth_checkBox_toggled(bool checked);
    void on_labelMargin_lineEdit_textChanged(const QString &qstr);
    void on_labelMag_lineEdit_textChanged(const QString &text);
    void on_nodeMag_lineEdit_textChanged(const QString &text);
    void on_legend_comboBox_currentIndexChanged(int index);
    void on_color_comboBox_currentIndexChanged(int index);
    void on_width_comboBox_currentIndexChanged(int index);
    void on_nodeColor_comboBox_currentIndexChanged(int index);
    void on_nodeSize_comboBox_currentIndexChanged(int index);
    void on_absNodeSize_checkBox_toggled(bool checked);
    void on_scale_comboBox_currentIndexChanged(int index);
    void on_aspectRatio_comboBox_currentIndexChanged(int index);
    void on_xyAxes_checkBox_toggled(bool checked);
    void on_pushButton_setEdgeColorInactive_clicked();
    void on_pushButton_setEdgeColorNoFlow_clicked();
    void on_zoomFactor_lineEdit_textChanged(const QString &arg1);
    void on_alphaSubnet_lineEdit_textChanged(const QString &arg1);
    void on_toolButton_ResetMin_clicked();
    void on_toolButton_ResetMax_clicked();
    void on_edgeMag_lineEdit_textChanged(const QString &arg1);
    void on_edgeConst_lineEdit_textChanged(const QString &qstr);
    void on_absNodeColor_checkBox_toggled(bool checked);
    void on_tableWidget_elements_cellClicked(int row, int column);
    void on_pushButton_applyAndSave_clicked();
    void on_pushButton_add_clicked();
    void on_pushButton_delete_clicked();
    void on_checkBox_logScaleColor_toggled(bool checked);
    void on_checkBox_logScaleWidth_toggled(bool checked);
    void on_checkBox_logScaleNodeColor_toggled(bool checked);
    void on_checkBox_logScaleNodeSize_toggled(bool checked);
    void on_minNodeSize_spinBox_valueChanged(int arg1);
    void on_logFactorSpinBox_valueChanged(double arg1);

    // The range task's result, taken over when it belongs to the last start
    // (queued from the task).
    void takeRangeResult();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The catalogue's long name of a key and its key of a long name.
    QString longNameOf(const QString &key) const;
    QString keyOf(const QString &longName) const;
    // The edge scan for an edge function, else the node scan; widened.
    void scanWidened(const QString &key, bool edgeScan, bool absolute, double &lo,
                     double &hi) const;
    // The five range maps of `longName` from a widened data range.
    void storeRanges(const QString &longName, double lo, double hi);
    // Shows lo and hi in the data-range labels, makes them the settings'
    // colour range and writes them into the min and max line edits.
    void showColorRange(double lo, double hi);
    // The data-range labels: the bounds, or "no values" for a bound that is
    // no value.
    void showDataRange(double lo, double hi);
    // A bound into the min or max line edit: its text, through the field's
    // slot; a bound that is no value leaves the field empty with the hint
    // "no values" and is stored as the slot would store it.
    void writeRangeEdit(QLineEdit *edit, bool isMax, double v);
    // What the min and max fields' slots store: the settings' colour range,
    // the stored range of the colour box's property, the restyle request;
    // outside the program's own writes, the property's range counts as set
    // by the user.
    void storeRangeBound(bool isMax, double v);
    // Selects the item whose text equals `text` without regard to case (none
    // when there is none).
    static void selectItem(QComboBox *box, const QString &text);
    // Shows `text` as the box's current item: the item of that text when it
    // lists one, else (editable boxes) the text alone.
    static void showText(QComboBox *box, const QString &text);
    // Colour choice starting at `start`; true and the button's icon when one
    // was chosen.
    bool chooseColor(QPushButton *button, const QColor &start, QColor &field);
    // Takes the template table into templateRows and hands it to the plot
    // and the catalogue.
    void handOverTemplates();
    // One row of the template table with a fresh item in every column.
    void setRowTexts(int row, const QStringList &texts);
    // Runs the apply procedure; false when the user declined a correction.
    bool applySettings();
    // Computed ranges into the five maps.
    void takeRangeMaps(const ValueRangeMaps &maps);

    // The line edits that take a number.  While the user types, each text
    // that is a number goes into the settings at once, and a text that is
    // no number puts back the value the field had before the user began to
    // edit it (what the program or the last finished edit showed there):
    // what the typing passed through ("1", "12" of "12,5") is never kept.
    // When the user leaves the field (Return, the focus elsewhere) or
    // applies, a field whose text is no number shows that value again and
    // one warning names it.
    struct NumberField
    {
        enum Kind { Whole, Double, Single }; // int, double, single precision
        QLineEdit *edit;
        QString name;                 // the caption the dialog shows beside it
        Kind kind;
        std::function<double()> kept; // the value the settings hold for it
        std::function<void(double)> restore; // a value kept back into the settings
        bool range;                   // min or max: no value is the empty field
        QString settledText;          // its text when its editing last ended
        bool editing = false;         // the user has changed it since then
        double before = 0;            // the value it had when the user began
        QString beforeText;           // and the text that showed it
    };
    std::vector<NumberField> numberFields;
    void setupNumberFields();
    // The number field of a line edit; null for another widget, and while
    // the fields are being set up.
    NumberField *numberField(QLineEdit *edit);
    // Told by a field's slot before it stores a number, and at every change
    // of its text: a change by the user begins an edit (the value and text
    // the field had are remembered), a text the program sets ends one.
    void noteTextChange(QLineEdit *edit);
    // The field's editing ends with the text it shows.
    static void settleField(NumberField &field);
    // The number of a field's text, noting the change first (for the slots).
    bool takeWhole(QLineEdit *edit, const QString &text, int &v);
    bool takeDouble(QLineEdit *edit, const QString &text, double &v);
    bool takeSingle(QLineEdit *edit, const QString &text, double &v);
    // Whether the text is a number of the field's kind.
    static bool isNumberText(const NumberField &field, const QString &text);
    // The text that shows the value v of the field: its settled text when
    // that is v, else v written as the form writes it.
    static QString keptText(const NumberField &field, double v);
    // Each of the fields whose text is no number shows again the value it
    // had before the edit (which its text's change put back into the
    // settings), and one warning names them; the others' editing ends with
    // their number.  False when any was told.
    bool keepNumbers(const std::vector<NumberField *> &fields);
    bool tellingNumbers = false;            // keepNumbers is telling

    bool writingRange = false;              // the program writes the min and max fields
    double shownDataMin = 0;                // the bounds in the data-range labels
    double shownDataMax = 0;
    std::shared_ptr<RangeTask> rangeTask;   // the last one started
    quint64 rangeGeneration = 0;            // advanced by every start
};
