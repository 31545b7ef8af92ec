/*
 * Drives a Qt form over a shared plot settings record: slots write the widgets' values into it,
 * and applying checks the colour range, hands over the template table and emits apply(). Ranges
 * are kept per function under its long name, as user and data bounds, and scanned from the network
 * when first needed. Number fields fall back to the value before the edit when their text stops
 * being a number. Writing a widget from code can run its slot as well, so the order of writes
 * matters, and writingRange tells the program's bounds from the user's.
 */
#include "viewfuncdialog.h"
#include "ui_viewfuncdialog.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/guardedentry.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"
#include "services/units.h"

#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Serves both as the text of the node-size box's first item and as the value stored in
// settings->nodeSizeFunc for it; the box's slot stores this text itself instead of looking up a
// key.
const QString fixedNodeSize = QStringLiteral("--- fixed ---");
const QString defaultColorFunction = QStringLiteral("pressure (gauge)");
const QString defaultWidthFunction = QStringLiteral("pipe diameter");
const QString templateLongName = QStringLiteral("template");

// Marks of a range that was never set.
constexpr double noMinimum = -1e30;
// scanWidened starts with the two marks swapped, the minimum at 1e30 and the maximum at -1e30, so
// that a first real value lies below the one and above the other.
constexpr double noMaximum = 1e30;

// The margin a data range gets on a side with value x: a relative 1e-5, at
// least 1e-10.
double widening(double x)
{
    // For 200 the margin is 0.002 and for 0 it is 1e-10, so even a property with one constant
    // value gets a range whose ends differ.
    return std::max(1e-5, std::abs(x)) * 1e-5;
}

// Line-edit texts: whether the text is a number of the field's kind (a
// whole number, a double, a single-precision number), and the number.
// Infinities and NaN are no numbers; blanks around the number are allowed.
bool wholeNumber(const QString &text, int &v)
{
    bool ok = false;
    // A failed read leaves v as it was, which lets a slot return without touching its setting;
    // "12.5" fails here because the whole text must be an integer.
    const int read = text.trimmed().toInt(&ok, 10);
    if (ok)
        v = read;
    return ok;
}

bool doubleNumber(const QString &text, double &v)
{
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(read);
    if (ok)
        v = read;
    return ok;
}

bool singleNumber(const QString &text, double &v)
{
    bool ok = false;
    // Reading through float rounds first: "0.1" gives about 0.10000000149 as a double. keptText
    // reads its text the same way before it compares, so text and setting still match.
    const float read = text.trimmed().toFloat(&ok);
    ok = ok && std::isfinite(read);
    if (ok)
        v = double(read);
    return ok;
}

QString rangeText(double v)
{
    // Six significant digits turn 123457.93 into "123458". The rounding error is at most 5e-6 of
    // the value, half the relative margin that widening adds, so a rounded data bound still
    // encloses the data.
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

// A range bound beyond 1e20 is no value: the scans' mark of a property
// without values (inverted near 1e30), or of a range never set.
bool isNoValue(double v)
{
    // The marks are widened before they get here: 1e30 becomes 9.9999e29, so a test for equality
    // would miss them, while the threshold catches both forms.
    return std::abs(v) > 1e20;
}

const QString noValuesText = QStringLiteral("no values");

// The data-range label's text of a bound.
QString dataRangeText(double v)
{
    return isNoValue(v) ? noValuesText : rangeText(v);
}

// A stored value of the maps; 0 (false) for a property without entry.
template <typename Map>
typename Map::mapped_type storedValue(const Map &map, const QString &key)
{
    // find() rather than operator[] keeps a mere read from adding an entry. The 0 returned for a
    // missing number is also what the slots of the colour boxes take as "no range stored".
    const auto it = map.find(key);
    return it != map.end() ? it->second : typename Map::mapped_type();
}

QIcon colorIcon(const QColor &color)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(color);
    return QIcon(pixmap);
}

void attachCompleter(QComboBox *box)
{
    // The completer shares the box's own model, so items that the constructor adds later are found
    // too; with MatchContains, typing "diam" offers "pipe diameter".
    auto *completer = new QCompleter(box->model(), box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    box->setCompleter(completer);
}

} // namespace

// The network and the plot settings must be non-null and outlive the dialog, which keeps the bare
// pointers. The order below matters: widgets first, then the registered number fields, then the
// boxes, whose slots already scan the network and write the range fields.
viewFuncDialog::viewFuncDialog(NetData *network, PlotSettings *plotSettings, const QString &path,
                               QWidget *parent)
    : QDialog(parent),
      netData(network),
      metaData(network->metaData),
      settings(plotSettings),
      viewPath(path),
      restyleRequested(false),
      rebuildRequested(false),
      typeRowCount(0),
      ui(new Ui_viewFuncDialog)
{
    // setupUi also connects the slots that follow Qt's on_object_signal naming. They are thus
    // connected before the handlers that setupNumberFields adds, and Qt runs the slots of a signal
    // in the order of connection.
    ui->setupUi(this);
    // Only a box with a line edit takes a completer; the two editable boxes
    // filter their lists while the user types.
    attachCompleter(ui->color_comboBox);
    attachCompleter(ui->nodeColor_comboBox);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    connect(this, &QDialog::accepted, this, &viewFuncDialog::on_pushButton_apply_clicked);
    vfdVersion = QStringLiteral("4302");
    // Has to precede the boxes: selecting a colour function below writes the range fields, and
    // writeRangeEdit and noteTextChange look them up in numberFields.
    setupNumberFields();

    // The functions offered: every long name whose key, without a leading
    // "diff_", is an edge or node function.
    QStringList allFunctions;
    QStringList nodeFunctions;
    for (const auto &entry : metaData->getPropLongNameMap()) {
        const QString &longName = entry.first;
        QString key = entry.second;
        if (key.startsWith(QLatin1String("diff_")))
            key.remove(0, 5);
        const bool node = metaData->isNodeFunction(key);
        if (!node && !metaData->isEdgeFunction(key))
            continue;
        // With these marks the first selection of the function scans the network, so no scan is
        // needed here for functions that are not looked at.
        userMinValues[longName] = noMinimum;
        userMaxValues[longName] = noMaximum;
        absValues[longName] = false;
        allFunctions << longName;
        if (node)
            nodeFunctions << longName;
    }

    // The boxes are filled quietly and then select their item as a user
    // would, so that their slots set the function fields once.
    auto fill = [](QComboBox *box, const QStringList &items, bool withFixed) {
        const QSignalBlocker blocker(box);
        box->clear();
        if (withFixed) {
            box->addItem(fixedNodeSize);
            // The separator takes index 1, so the node functions start at index 2 in this box.
            box->insertSeparator(1);
        }
        box->addItems(items);
        // Adding items to an empty box selects the first one. Back at -1, choosing index 0
        // afterwards counts as a change and emits the signal that runs the slot.
        box->setCurrentIndex(-1);
    };
    auto choose = [](QComboBox *box, int index, void (viewFuncDialog::*slot)(int),
                     viewFuncDialog *self) {
        box->setCurrentIndex(index);
        // A default that the catalogue lacks gives -1, which is no change for the box and emits
        // nothing, so the slot is called by hand; itemText(-1) is an empty text.
        if (box->currentIndex() == -1)
            (self->*slot)(-1); // no item: the field becomes empty
    };

    settings->colorFunc = keyOf(defaultColorFunction);
    settings->nodeColorFunc = settings->colorFunc;
    fill(ui->color_comboBox, allFunctions, false);
    fill(ui->nodeColor_comboBox, nodeFunctions, false);
    fill(ui->nodeSize_comboBox, nodeFunctions, true);
    // MatchFixedString compares whole texts without regard to letter case.
    choose(ui->color_comboBox, ui->color_comboBox->findText(defaultColorFunction, Qt::MatchFixedString),
           &viewFuncDialog::on_color_comboBox_currentIndexChanged, this);
    choose(ui->nodeColor_comboBox,
           ui->nodeColor_comboBox->findText(defaultColorFunction, Qt::MatchFixedString),
           &viewFuncDialog::on_nodeColor_comboBox_currentIndexChanged, this);
    choose(ui->nodeSize_comboBox, 0, &viewFuncDialog::on_nodeSize_comboBox_currentIndexChanged,
           this);
    updateColorRangeDisplay();

    settings->widthFunc = keyOf(defaultWidthFunction);
    fill(ui->width_comboBox, allFunctions, false);
    choose(ui->width_comboBox, ui->width_comboBox->findText(defaultWidthFunction, Qt::MatchFixedString),
           &viewFuncDialog::on_width_comboBox_currentIndexChanged, this);

    updateFormFromSettings();

    // Filling the form ran the slots as typing would; nothing waits for a
    // redraw yet.
    restyleRequested = false;
    rebuildRequested = false;
}

viewFuncDialog::~viewFuncDialog()
{
    // The task posts to the dialog: it ends before the dialog goes.
    cancelRangeTask();
    // A field that has the focus loses it while the children go, and its
    // end of editing must not reach the fields half gone.
    for (const NumberField &f : numberFields)
        disconnect(f.edit, nullptr, this, nullptr);
    // Frees the struct of widget pointers only; the widgets are children of the dialog and go with
    // the base class destructor, which runs after this body.
    delete ui;
}

void viewFuncDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

// --- helpers ----------------------------------------------------------------

QString viewFuncDialog::longNameOf(const QString &key) const
{
    return metaData->getPropLongName(key);
}

QString viewFuncDialog::keyOf(const QString &longName) const
{
    return metaData->getPropShortName(longName);
}

// Values from 2 to 5 give 1.99998 and 5.00005. A scan that finds no value leaves the inverted
// start values, which come out as 9.9999e29 and -9.9999e29; isNoValue recognises both, and lo > hi
// tells the callers that there is no data.
void viewFuncDialog::scanWidened(const QString &key, bool edgeScan, bool absolute, double &lo,
                                 double &hi) const
{
    double mn = noMaximum;
    double mx = noMinimum;
    if (edgeScan)
        netData->minMaxEdges(key, mn, mx, absolute);
    else
        netData->minMaxNodes(key, mn, mx, absolute);
    lo = mn - widening(mn);
    hi = mx + widening(mx);
}

// Puts the user and data bounds on the same values. The absolute-value flag is cleared with them,
// so the pair given must come from a scan without absolute values. The settings record and the
// form are left to the caller.
void viewFuncDialog::storeRanges(const QString &longName, double lo, double hi)
{
    userMinValues[longName] = lo;
    userMaxValues[longName] = hi;
    absValues[longName] = false;
    dataMinValues[longName] = lo;
    dataMaxValues[longName] = hi;
}

// The unrounded bounds are kept beside the labels for the reset buttons and the absolute-value
// slot, since a label holds six digits or "no values".
void viewFuncDialog::showDataRange(double lo, double hi)
{
    shownDataMin = lo;
    shownDataMax = hi;
    ui->labelColor_min->setText(dataRangeText(lo));
    ui->labelColor_max->setText(dataRangeText(hi));
}

// A bound without value cannot go through the field's slot, where an empty text is no number, so
// it is stored and the field settled by hand. A real bound is stored by the slot that setText
// triggers.
void viewFuncDialog::writeRangeEdit(QLineEdit *edit, bool isMax, double v)
{
    if (isNoValue(v)) {
        // An empty field that says so; the bound is stored as the field's
        // slot would store it.
        {
            const QSignalBlocker blocker(edit);
            edit->setText(QString());
            edit->setPlaceholderText(noValuesText);
        }
        storeRangeBound(isMax, v);
        if (NumberField *field = numberField(edit))
            settleField(*field);
    } else {
        edit->setPlaceholderText(QString());
        // setText emits nothing when the text is unchanged, and then nothing is stored;
        // showColorRange and updateColorRangeDisplay therefore set the record's bounds before they
        // call here. What the slot stores is the number read back from the six-digit text.
        edit->setText(rangeText(v));
    }
}

// Keeps the record and the user map in step. The map entry is chosen by the text the colour box
// shows at this moment, so the right function has to be selected before a bound is written.
void viewFuncDialog::storeRangeBound(bool isMax, double v)
{
    const QString current = ui->color_comboBox->currentText();
    if (isMax) {
        settings->maxVal_edgeColor = v;
        userMaxValues[current] = v;
    } else {
        settings->minVal_edgeColor = v;
        userMinValues[current] = v;
    }
    restyleRequested = true;
    // The function counts as having a range of the user's own unless a program write is under way,
    // which the callers announce through writingRange.
    if (!writingRange)
        rangesSetByUser.insert(current);
}

void viewFuncDialog::showColorRange(double lo, double hi)
{
    showDataRange(lo, hi);
    settings->minVal_edgeColor = lo;
    settings->maxVal_edgeColor = hi;
    // The guard puts back the earlier value rather than false, so a nested program write does not
    // end an outer one early, and it does so on an exception as well.
    const QScopedValueRollback<bool> programmatic(writingRange, true);
    writeRangeEdit(ui->colorMin_lineEdit, false, settings->minVal_edgeColor);
    writeRangeEdit(ui->colorMax_lineEdit, true, settings->maxVal_edgeColor);
}

// No match gives -1, which clears the selection. Unlike in showText, letter case is ignored and an
// unknown text is not put into the box.
void viewFuncDialog::selectItem(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString));
}

// An exact match selects the item, which runs the box's slot if the index changes. Otherwise the
// text itself goes into an editable box, while a box without a line edit ignores a text that is
// not in its list.
void viewFuncDialog::showText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        box->setCurrentText(text);
}

// An invalid colour changes neither the field nor the icon, and the false result keeps the caller
// from asking for a redraw.
bool viewFuncDialog::chooseColor(QPushButton *button, const QColor &start, QColor &field)
{
    const QColor chosen = TarvoDialogs::getColor(start, this, QString());
    if (!chosen.isValid())
        return false;
    field = chosen;
    button->setIcon(colorIcon(chosen));
    return true;
}

// --- the form and the settings record ---------------------------------------

void viewFuncDialog::updateFormFromSettings()
{
    // Setting a new text runs the field's textChanged slot, if it has one, which writes the same
    // whole number back. setText also clears the modified flag, so noteTextChange takes the text
    // as settled and not as the user's edit.
    ui->nodeMag_lineEdit->setText(QString::number(settings->nodeMag));
    ui->labelMargin_lineEdit->setText(QString::number(settings->labelMargin));
    ui->labelMag_lineEdit->setText(QString::number(settings->labelMag));
    ui->arrowMag_lineEdit->setText(QString::number(settings->arrowMag));
    ui->symMag_lineEdit->setText(QString::number(settings->symMag));
    ui->saturation_lineEdit->setText(QString::number(settings->saturation));
    ui->lightness_lineEdit->setText(QString::number(settings->lightness));
    ui->firstColor_lineEdit->setText(QString::number(settings->firstColor));
    ui->lastColor_lineEdit->setText(QString::number(settings->lastColor));
    ui->alphaSubnet_lineEdit->setText(QString::number(settings->alphaSubnet));
    // The slots of these three fields read the shown text back, so a changed text leaves the
    // record with the six digits shown: 0.1234567 becomes 0.123457.
    ui->edgeMag_lineEdit->setText(QString::number(settings->edgeMag, 'g', 6));
    ui->edgeConst_lineEdit->setText(QString::number(settings->edgeConst, 'g', 6));
    ui->zoomFactor_lineEdit->setText(QString::number(settings->zoomFact, 'g', 6));
    ui->edgeShowFlow_lineEdit->setText(settings->edgeShowFlow);

    ui->pushButton_setBgrColor->setIcon(colorIcon(settings->bgrColor));
    ui->pushButton_setNodeLabelsColor->setIcon(colorIcon(settings->nodeLabelsColor));
    ui->pushButton_setEdgeLabelsColor->setIcon(colorIcon(settings->edgeLabelsColor));
    ui->pushButton_setEdgeColorInactive->setIcon(colorIcon(settings->edgeColorInactive));
    ui->pushButton_setEdgeColorNoFlow->setIcon(colorIcon(settings->edgeColorNoFlow));

    // Each text is read from the record before the box's slot can change
    // another field.
    const QString colorText = longNameOf(settings->colorFunc);
    const QString widthText = longNameOf(settings->widthFunc);
    const QString nodeColorText = longNameOf(settings->nodeColorFunc);
    const QString nodeSizeText = longNameOf(settings->nodeSizeFunc);
    showText(ui->color_comboBox, colorText);
    showText(ui->width_comboBox, widthText);
    showText(ui->nodeColor_comboBox, nodeColorText);
    showText(ui->nodeSize_comboBox, nodeSizeText);

    // The inverse of the scale box's slot: position 1 is item 0, position 3 is item 1, and any
    // other stored position selects item 2, which the slot records as 0.
    ui->scale_comboBox->setCurrentIndex(settings->colorScalePos == 1   ? 0
                                        : settings->colorScalePos == 3 ? 1
                                                                       : 2);
    ui->legend_comboBox->setCurrentIndex(settings->legendPos);

    // The two colour log boxes follow each other: the edge colour's field
    // decides both.
    ui->absColor_checkBox->setChecked(settings->absColor);
    ui->absWidth_checkBox->setChecked(settings->absWidth);
    ui->absNodeColor_checkBox->setChecked(settings->absNodeColor);
    ui->absNodeSize_checkBox->setChecked(settings->absNodeSize);
    ui->checkBox_logScaleColor->setChecked(settings->logScaleColor);
    ui->checkBox_logScaleWidth->setChecked(settings->logScaleWidth);
    ui->checkBox_logScaleNodeColor->setChecked(settings->logScaleNodeColor);
    ui->checkBox_logScaleNodeSize->setChecked(settings->logScaleNodeSize);
    ui->minNodeSize_spinBox->setValue(settings->minNodeSize);
    ui->logFactorSpinBox->setValue(settings->logFactor);
    ui->showProp_comboBox->setCurrentText(settings->label_mode);
    ui->aspectRatio_comboBox->setCurrentIndex(settings->fixAxesRatio ? 0 : 1);
    ui->xyAxes_checkBox->setChecked(settings->showXYaxes);
    ui->toolBox->setCurrentIndex(0);
}

// The network may have changed since the last scan, so the data range is computed anew before the
// form is filled from the record. A dialog that is already open but behind other windows is
// brought to the front.
void viewFuncDialog::updateAndOpen()
{
    guardedEntry("viewFuncDialog::updateAndOpen", [&] {
        updateColorRangeDisplay();
        updateFormFromSettings();
        switchToPlotConf();
        show();
        if (!isActiveWindow()) {
            activateWindow();
            raise();
        }
    });
}

void viewFuncDialog::switchToPlotConf()
{
    ui->toolBox->setCurrentWidget(ui->page1);
}

// An empty text leaves that setting alone, and the absolute-value flag that goes with it is then
// ignored. Function and flag come before the two bounds, because choosing a function and toggling
// its flag both rewrite the range fields and would replace bounds set earlier.
void viewFuncDialog::configureColorsWidths(QString user_edgeColor, bool user_absEdgeColor,
                                           QString user_minVal_edgeColor,
                                           QString user_maxVal_edgeColor, QString user_width,
                                           bool user_absWidth, QString user_nodeColor,
                                           bool user_absNodeColor, QString user_nodeSize,
                                           bool user_absNodeSize)
{
    guardedEntry("viewFuncDialog::configureColorsWidths", [&] {
        if (!user_edgeColor.isEmpty()) {
            selectItem(ui->color_comboBox, user_edgeColor);
            ui->absColor_checkBox->setChecked(user_absEdgeColor);
        }
        if (!user_nodeColor.isEmpty()) {
            selectItem(ui->nodeColor_comboBox, user_nodeColor);
            ui->absNodeColor_checkBox->setChecked(user_absNodeColor);
        }
        if (!user_width.isEmpty()) {
            selectItem(ui->width_comboBox, user_width);
            ui->absWidth_checkBox->setChecked(user_absWidth);
        }
        // The bounds go through the fields' slots like typed ones and so count as the user's. A
        // text that is no number is left for applySettings to report and replace.
        if (!user_minVal_edgeColor.isEmpty())
            ui->colorMin_lineEdit->setText(user_minVal_edgeColor);
        if (!user_maxVal_edgeColor.isEmpty())
            ui->colorMax_lineEdit->setText(user_maxVal_edgeColor);
        if (!user_nodeSize.isEmpty()) {
            ui->nodeSize_comboBox->setCurrentText(user_nodeSize);
            ui->absNodeSize_checkBox->setChecked(user_absNodeSize);
        }
        applySettings();
    });
}

// --- apply --------------------------------------------------------------------

void viewFuncDialog::on_pushButton_apply_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_apply_clicked", [&] { applySettings(); });
}

// Returns false only when the user declines to correct an invalid range; the templates are then
// not handed over and apply() is not emitted. Texts that are no numbers do not stop it: the kept
// values replace them and the work goes on.
bool viewFuncDialog::applySettings()
{
    // A field left with a text that is no number is told now (and shows the
    // value the settings keep).
    {
        std::vector<NumberField *> all;
        for (NumberField &f : numberFields)
            all.push_back(&f);
        keepNumbers(all);
    }
    // The bounds come from the user maps and not from the record, which may still hold a corrected
    // pair from an earlier apply.
    const QString longName = longNameOf(settings->colorFunc);
    double lo = storedValue(userMinValues, longName);
    double hi = storedValue(userMaxValues, longName);
    settings->minVal_edgeColor = lo;
    settings->maxVal_edgeColor = hi;
    colorValuesMissing = false;

    const QString invalid =
        QStringLiteral("You specified an invalid range (min>max or difference too tiny)!");
    // Without data the stored pair is about 9.9999e29 and -9.9999e29. No question is asked about
    // it; a tiny scale around 0 stands in, and colorValuesMissing records that it does.
    if (!(lo < hi) && (lo > 1e20 || hi < -1e20)) {
        // A property without data: its data range is inverted.
        lo = -1e-10;
        hi = 1e-10;
        colorValuesMissing = true;
    } else if (!(lo < hi) || std::abs(hi - lo) < 1e-5) {
        // Reached when lo is not below hi or the two differ by less than 1e-5. If the data range
        // itself is that narrow, its bounds cannot repair the scale, so -1e-10 to 1e-10 is offered
        // instead.
        const QString current = ui->color_comboBox->currentText();
        const double dmin = storedValue(dataMinValues, current);
        const double dmax = storedValue(dataMaxValues, current);
        if (dmax < dmin || std::abs(dmax - dmin) < 1e-5) {
            if (!TarvoMsg::askYesNo(
                    nullptr, invalid
                                 + QStringLiteral("\nProceed with a default tiny scala? (No-answer "
                                                  "will skip action)?")))
                return false;
            lo = -1e-10;
            hi = 1e-10;
        } else {
            if (!TarvoMsg::askYesNo(nullptr, invalid
                                                 + QStringLiteral("\nProceed with a default/corrected "
                                                                  "scala? (No-answer will skip "
                                                                  "action)?")))
                return false;
            // Reversed bounds, say 8 and 3, are replaced by the data range; equal or nearly equal
            // ones are spread, so that 5 and 5 become 4.99995 and 5.00005.
            if (hi < lo) {
                lo = dmin - widening(dmin);
                hi = dmax + widening(dmax);
            } else {
                lo = lo - widening(lo);
                hi = hi + widening(hi);
            }
        }
    }
    // The corrected pair goes to the record alone. The user maps keep the bounds as entered, so
    // the next apply starts from those again.
    settings->minVal_edgeColor = lo;
    settings->maxVal_edgeColor = hi;

    // Comes before the signal, so that a directly connected receiver finds the new template rows
    // in the settings.
    handOverTemplates();
    emit apply();
    return true;
}

// --- value ranges -------------------------------------------------------------

void viewFuncDialog::showResetColorRange()
{
    // Uses the stored data bounds without a new scan and writes them to the range fields; a
    // property without an entry reads as 0 to 0.
    const QString current = ui->color_comboBox->currentText();
    showColorRange(storedValue(dataMinValues, current), storedValue(dataMaxValues, current));
}

// The key has to be that of the colour box's function: storeRanges files the range under the key's
// long name, while showColorRange stores the bounds under the text the box shows.
void viewFuncDialog::resetMinMaxOfFunction(const QString &key)
{
    double lo = 0;
    double hi = 0;
    scanWidened(key, metaData->isEdgeFunction(key), false, lo, hi);
    storeRanges(longNameOf(key), lo, hi);
    showColorRange(lo, hi);
    // Clearing the box comes last. Its slot then finds the stored flag already false, so it
    // refreshes the display but does not replace the range just written.
    ui->absColor_checkBox->setChecked(false);
}

// The flag stored for the function overrides the record's absColor, and the scan uses it, so the
// labels show the data range of the mode in force. The user's bounds are shown as stored, except
// that a reversed pair, as a property without values leaves it, gives way to the fresh data range.
void viewFuncDialog::updateColorRangeDisplay()
{
    const QString key = settings->colorFunc;
    const QString longName = longNameOf(key);
    settings->absColor = storedValue(absValues, longName);
    // A key that is both an edge and a node function is scanned over the edges, as in
    // resetMinMaxOfFunction.
    const bool nodeScan = !metaData->isEdgeFunction(key) && metaData->isNodeFunction(key);
    double lo = 0;
    double hi = 0;
    scanWidened(key, !nodeScan, settings->absColor, lo, hi);
    showDataRange(lo, hi);

    double mn = storedValue(userMinValues, longName);
    double mx = storedValue(userMaxValues, longName);
    if (mx < mn) {
        mn = lo;
        mx = hi;
    }
    settings->minVal_edgeColor = mn;
    settings->maxVal_edgeColor = mx;
    const bool absColor = settings->absColor;
    {
        const QScopedValueRollback<bool> programmatic(writingRange, true);
        writeRangeEdit(ui->colorMin_lineEdit, false, mn);
        writeRangeEdit(ui->colorMax_lineEdit, true, mx);
    }
    // A change of state runs the toggled slot, which calls this method again. By then the box has
    // the state that is stored for the function, so the second pass changes nothing more and the
    // recursion ends.
    ui->absColor_checkBox->setChecked(absColor);
    // Keeps the label from reading characters of the key or the unit as markup.
    ui->labelColor_unit->setTextFormat(Qt::PlainText);
    ui->labelColor_unit->setText(key + QLatin1Char(' ') + defaultUnit(key));
}

void viewFuncDialog::on_pushButton_resetMinMaxAll_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_resetMinMaxAll_clicked", [&] {
        resetMinMaxColorFuncValues();
        ui->absColor_checkBox->setChecked(false);
        // Called explicitly because a box that was already unchecked emits no signal, and its slot
        // would then not refresh the display.
        updateColorRangeDisplay();
    });
}

void viewFuncDialog::on_pushButton_resetMinMaxCurrent_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_resetMinMaxCurrent_clicked", [&] {
        resetMinMaxOfFunction(settings->colorFunc);
        updateColorRangeDisplay();
    });
}

void viewFuncDialog::on_toolButton_ResetMin_clicked()
{
    // The label's text; "no values" is the data bound itself.  The user's
    // choice also when the field shows that text already.
    rangesSetByUser.insert(ui->color_comboBox->currentText());
    writeRangeEdit(ui->colorMin_lineEdit, false, shownDataMin);
}

void viewFuncDialog::on_toolButton_ResetMax_clicked()
{
    rangesSetByUser.insert(ui->color_comboBox->currentText());
    writeRangeEdit(ui->colorMax_lineEdit, true, shownDataMax);
}

void viewFuncDialog::on_colorMax_lineEdit_textChanged(const QString &text)
{
    // A change by the user drops the "no values" hint. writeRangeEdit sets that hint with signals
    // blocked, so this slot does not wipe it at once.
    if (!writingRange)
        ui->colorMax_lineEdit->setPlaceholderText(QString());
    double v = 0;
    if (takeDouble(ui->colorMax_lineEdit, text, v))
        storeRangeBound(true, v);
}

void viewFuncDialog::on_colorMin_lineEdit_textChanged(const QString &text)
{
    if (!writingRange)
        ui->colorMin_lineEdit->setPlaceholderText(QString());
    double v = 0;
    // A text that is no number leaves the stored bound alone here; the handler from
    // setupNumberFields then puts back the bound from before the edit if the typing had changed
    // it.
    if (takeDouble(ui->colorMin_lineEdit, text, v))
        storeRangeBound(false, v);
}

// --- function boxes -------------------------------------------------------------

void viewFuncDialog::on_color_comboBox_currentIndexChanged(int index)
{
    guardedEntry("viewFuncDialog::on_color_comboBox_currentIndexChanged", [&] {
        settings->colorFunc = keyOf(ui->color_comboBox->itemText(index));
        const double stored = storedValue(userMinValues, longNameOf(settings->colorFunc));
        // 0 means no entry and -1e30 a range not yet set; other stored bounds are kept when the
        // function is selected again. A data minimum of 0 is not mistaken for a gap, since it is
        // stored widened, as -1e-10.
        if (stored == 0.0 || stored == noMinimum)
            resetMinMaxOfFunction(settings->colorFunc);
        updateColorRangeDisplay();
    });
}

void viewFuncDialog::on_width_comboBox_currentIndexChanged(int index)
{
    settings->widthFunc = keyOf(ui->width_comboBox->itemText(index));
}

void viewFuncDialog::on_nodeColor_comboBox_currentIndexChanged(int index)
{
    guardedEntry("viewFuncDialog::on_nodeColor_comboBox_currentIndexChanged", [&] {
        settings->nodeColorFunc = keyOf(ui->nodeColor_comboBox->itemText(index));
        // A function without a stored range gets its data range; the
        // edge-colour range and its display stay as they are.
        const QString key = settings->nodeColorFunc;
        const QString longName = longNameOf(key);
        const double stored = storedValue(userMinValues, longName);
        if (stored == 0.0 || stored == noMinimum) {
            double lo = 0;
            double hi = 0;
            scanWidened(key, metaData->isEdgeFunction(key), false, lo, hi);
            storeRanges(longName, lo, hi);
        }
    });
}

void viewFuncDialog::on_nodeSize_comboBox_currentIndexChanged(int index)
{
    const QString text = ui->nodeSize_comboBox->itemText(index);
    settings->nodeSizeFunc = text == fixedNodeSize ? text : keyOf(text);
}

void viewFuncDialog::on_absColor_checkBox_toggled(bool checked)
{
    guardedEntry("viewFuncDialog::on_absColor_checkBox_toggled", [&] {
        settings->absColor = checked;
        const QString current = ui->color_comboBox->currentText();
        // Read before the assignment below. The difference tells a click from the setChecked in
        // updateColorRangeDisplay, which passes the flag already stored and must not replace the
        // user's bounds.
        const bool before = storedValue(absValues, current);
        absValues[current] = checked;
        // Has to follow the storing of the new flag, which it reads to scan in the new mode. It
        // leaves that mode's bounds in shownDataMin and shownDataMax for the lines below.
        updateColorRangeDisplay();
        if (before != checked) {
            if (!writingRange)
                rangesSetByUser.insert(current);
            // The stored range follows the data range of the new mode.
            writeRangeEdit(ui->colorMin_lineEdit, false, shownDataMin);
            writeRangeEdit(ui->colorMax_lineEdit, true, shownDataMax);
        }
    });
}

void viewFuncDialog::on_absWidth_checkBox_toggled(bool checked)
{
    settings->absWidth = checked;
}

void viewFuncDialog::on_absNodeColor_checkBox_toggled(bool checked)
{
    settings->absNodeColor = checked;
}

void viewFuncDialog::on_absNodeSize_checkBox_toggled(bool checked)
{
    settings->absNodeSize = checked;
}

void viewFuncDialog::on_checkBox_logScaleColor_toggled(bool checked)
{
    settings->logScaleColor = checked;
    TarvoMsg::debug(QStringLiteral("logScaleColor set to %1")
                        .arg(checked ? QStringLiteral("true") : QStringLiteral("false")));
    // Runs the other box's slot, which sets its own field and calls setChecked on this box; this
    // box already has the state, so no further signal follows. When the other box does change,
    // both slots emit updateColorScale.
    ui->checkBox_logScaleNodeColor->setChecked(checked);
    emit updateColorScale();
}

void viewFuncDialog::on_checkBox_logScaleWidth_toggled(bool checked)
{
    settings->logScaleWidth = checked;
}

void viewFuncDialog::on_checkBox_logScaleNodeColor_toggled(bool checked)
{
    settings->logScaleNodeColor = checked;
    TarvoMsg::debug(QStringLiteral("logScaleNodeColor set to %1")
                        .arg(checked ? QStringLiteral("true") : QStringLiteral("false")));
    ui->checkBox_logScaleColor->setChecked(checked);
    emit updateColorScale();
}

void viewFuncDialog::on_checkBox_logScaleNodeSize_toggled(bool checked)
{
    settings->logScaleNodeSize = checked;
}

void viewFuncDialog::on_minNodeSize_spinBox_valueChanged(int arg1)
{
    settings->minNodeSize = arg1;
}

void viewFuncDialog::on_logFactorSpinBox_valueChanged(double arg1)
{
    settings->logFactor = arg1;
    // Listeners hear of a new factor at once, without waiting for apply().
    emit updateColorScale();
}

// --- other boxes ------------------------------------------------------------------

void viewFuncDialog::on_showProp_comboBox_currentIndexChanged(int index)
{
    settings->label_mode = ui->showProp_comboBox->itemText(index);
}

void viewFuncDialog::on_legend_comboBox_currentIndexChanged(int index)
{
    settings->legendPos = index;
}

void viewFuncDialog::on_scale_comboBox_currentIndexChanged(int index)
{
    settings->colorScalePos = index == 0 ? 1 : index == 1 ? 3 : 0;
}

void viewFuncDialog::on_aspectRatio_comboBox_currentIndexChanged(int index)
{
    settings->fixAxesRatio = index == 0;
}

void viewFuncDialog::on_xyAxes_checkBox_toggled(bool checked)
{
    settings->showXYaxes = checked;
}

// --- line edits ---------------------------------------------------------------------

void viewFuncDialog::setupNumberFields()
{
    using K = NumberField::Kind;
    // The closures below hold this pointer and not a copy of the record, so they read and write
    // the settings as they are at the time of the call; the record must outlive the fields'
    // connections.
    PlotSettings *s = settings;
    // kept gives the value the program holds at the moment and restore puts an earlier one back.
    // With these two, the editing code further down needs no knowledge of the setting behind a
    // field.
    auto add = [this](QLineEdit *edit, const QString &name, K kind, std::function<double()> kept,
                      std::function<void(double)> restore, bool range = false) {
        NumberField field;
        field.edit = edit;
        field.name = name;
        field.kind = kind;
        field.kept = std::move(kept);
        field.restore = std::move(restore);
        field.range = range;
        numberFields.push_back(std::move(field));
    };
    // Whole-number fields: their value as the settings hold it.
    auto whole = [&](QLineEdit *edit, const QString &name, int PlotSettings::*member) {
        // A double holds each int exactly, so whole numbers pass through the common double
        // interface and back without change.
        add(edit, name, K::Whole, [s, member] { return double(s->*member); },
            [s, member](double v) { s->*member = int(v); });
    };
    auto real = [&](QLineEdit *edit, const QString &name, K kind, double PlotSettings::*member) {
        add(edit, name, kind, [s, member] { return s->*member; },
            [s, member](double v) { s->*member = v; });
    };
    // The bounds the user gave the property of the colour box (an apply may
    // have set the settings' range otherwise); a bound put back is the
    // program's, not the user's choice.
    auto bound = [this](bool isMax) {
        return [this, isMax](double v) {
            const QScopedValueRollback<bool> programmatic(writingRange, true);
            storeRangeBound(isMax, v);
        };
    };
    // The last argument marks a range field, whose value may be missing; it is then shown empty
    // instead of as a number near 1e30. The label's text is the name that keepNumbers uses in its
    // message.
    add(ui->colorMin_lineEdit, ui->labelColorMin->text(), K::Double,
        [this] { return storedValue(userMinValues, ui->color_comboBox->currentText()); },
        bound(false), true);
    add(ui->colorMax_lineEdit, ui->labelColorMax->text(), K::Double,
        [this] { return storedValue(userMaxValues, ui->color_comboBox->currentText()); },
        bound(true), true);
    real(ui->edgeMag_lineEdit, ui->edgeMag_label->text(), K::Double, &PlotSettings::edgeMag);
    real(ui->edgeConst_lineEdit, ui->edgeConst_label->text(), K::Double, &PlotSettings::edgeConst);
    whole(ui->arrowMag_lineEdit, ui->arrowMag_label->text(), &PlotSettings::arrowMag);
    whole(ui->labelMargin_lineEdit, ui->labelMargin_label->text(), &PlotSettings::labelMargin);
    whole(ui->labelMag_lineEdit, ui->labelMag_label->text(), &PlotSettings::labelMag);
    whole(ui->symMag_lineEdit, ui->symMag_label->text(), &PlotSettings::symMag);
    whole(ui->nodeMag_lineEdit, ui->nodeMag_label->text(), &PlotSettings::nodeMag);
    whole(ui->saturation_lineEdit, ui->saturation_label->text(), &PlotSettings::saturation);
    whole(ui->lightness_lineEdit, ui->lightness_label->text(), &PlotSettings::lightness);
    whole(ui->firstColor_lineEdit, ui->firstColor_label->text(), &PlotSettings::firstColor);
    whole(ui->lastColor_lineEdit, ui->lastColor_label->text(), &PlotSettings::lastColor);
    // The setting is a double, but its text is read in single precision; the kind Single makes
    // later comparisons use the same rounding.
    real(ui->zoomFactor_lineEdit, ui->zoomFactor_label->text(), K::Single, &PlotSettings::zoomFact);
    whole(ui->alphaSubnet_lineEdit, ui->alphaSubnet_label->text(), &PlotSettings::alphaSubnet);

    for (std::size_t i = 0; i < numberFields.size(); ++i) {
        NumberField &f = numberFields[i];
        f.settledText = f.edit->text();
        // After the field's slot: a text that is no number while the user
        // types puts back the value the field had, so that a number the
        // typing passed through ("12" of "12,5") is not left in the settings.
        // (The program's texts of the fields whose slot runs on textEdited
        // end an edit here.)
        connect(f.edit, &QLineEdit::textChanged, this, [this, i](const QString &text) {
            // The handlers find the field by its index, so they do not depend on the vector
            // keeping its storage; the entries must keep their positions from here on.
            NumberField &field = numberFields[i];
            noteTextChange(field.edit);
            // With 3 in the setting, typing "12" stores 12, and the comma after it makes the text
            // invalid, so 3 returns. A further "5" finds the value equal to the one before and
            // restores nothing, which saves a range field a needless store.
            if (field.editing && !isNumberText(field, text) && field.kept() != field.before)
                field.restore(field.before);
        });
        // editingFinished comes with Return and with the loss of focus, so a wrong text is
        // reported when the user is done and not while typing.
        connect(f.edit, &QLineEdit::editingFinished, this, [this, i] { keepNumbers({&numberFields[i]}); });
    }
}

// Returns null for a line edit that was not registered, such as the free-text edgeShowFlow field,
// so callers have to test the result.
viewFuncDialog::NumberField *viewFuncDialog::numberField(QLineEdit *edit)
{
    for (NumberField &f : numberFields)
        if (f.edit == edit)
            return &f;
    return nullptr;
}

// One change can bring two calls, from the field's own slot and from the handler in
// setupNumberFields. The user's first change opens the edit and remembers the old value; later
// calls find editing set and leave that memory alone.
void viewFuncDialog::noteTextChange(QLineEdit *edit)
{
    NumberField *f = numberField(edit);
    if (!f)
        return;
    // setText clears the modified flag: a text the program wrote.
    if (!edit->isModified()) {
        settleField(*f);
        return;
    }
    if (f->editing)
        return;
    // The first change by the user: the settings still hold the value the
    // field showed.
    f->editing = true;
    f->before = f->kept();
    f->beforeText = keptText(*f, f->before);
}

// The settled text keeps the user's own spelling, so that keptText can show "1.50" again instead
// of "1.5".
void viewFuncDialog::settleField(NumberField &field)
{
    field.editing = false;
    field.settledText = field.edit->text();
}

bool viewFuncDialog::takeWhole(QLineEdit *edit, const QString &text, int &v)
{
    // Comes before the slot stores anything, so that noteTextChange can still read the old value
    // from the settings. The two functions below rely on the same order.
    noteTextChange(edit);
    return wholeNumber(text, v);
}

bool viewFuncDialog::takeDouble(QLineEdit *edit, const QString &text, double &v)
{
    noteTextChange(edit);
    return doubleNumber(text, v);
}

bool viewFuncDialog::takeSingle(QLineEdit *edit, const QString &text, double &v)
{
    noteTextChange(edit);
    return singleNumber(text, v);
}

// Uses the same readers as the take functions, so a text counts as a number here exactly when the
// field's slot accepts it.
bool viewFuncDialog::isNumberText(const NumberField &field, const QString &text)
{
    int whole = 0;
    double number = 0;
    switch (field.kind) {
    case NumberField::Whole:
        return wholeNumber(text, whole);
    case NumberField::Double:
        return doubleNumber(text, number);
    case NumberField::Single:
        return singleNumber(text, number);
    }
    return false;
}

QString viewFuncDialog::keptText(const NumberField &field, double v)
{
    // The empty text stands for a missing bound; keepNumbers turns it into the "no values" hint
    // and message.
    if (field.range && isNoValue(v))
        return QString();
    int whole = 0;
    double number = 0;
    switch (field.kind) {
    case NumberField::Whole:
        if (wholeNumber(field.settledText, whole) && whole == v)
            return field.settledText;
        return QString::number(qRound(v));
    case NumberField::Double:
        // The settled text is preferred as long as it still reads as v: after "0.1234567" was
        // typed and settled, the field gets that text back, where formatting would give
        // "0.123457".
        if (doubleNumber(field.settledText, number) && number == v)
            return field.settledText;
        break;
    case NumberField::Single:
        if (singleNumber(field.settledText, number) && number == v)
            return field.settledText;
        break;
    }
    return field.range ? rangeText(v) : QString::number(v, 'g', 6);
}

// Settles the fields that hold a number and gives the others the text of their kept value. The
// complaints are collected, so several wrong fields lead to a single message. Returns true when
// there was nothing to report.
bool viewFuncDialog::keepNumbers(const std::vector<NumberField *> &fields)
{
    // A call that arrives while the message below is open ends here; otherwise a field losing the
    // focus to the box could open a second one.
    if (tellingNumbers)
        return true;
    QStringList told;
    for (NumberField *f : fields) {
        const QString text = f->edit->text();
        if (isNumberText(*f, text)) {
            settleField(*f);
            continue;
        }
        // The text of the value the field had before the user began (the
        // typing put that value back when the text stopped being a number);
        // a field nobody edits shows the program's text.
        const QString kept = f->editing ? f->beforeText : keptText(*f, f->kept());
        {
            // With signals blocked no slot runs. The setting holds the kept value already, and
            // storing it again from a text of six digits could change it.
            const QSignalBlocker blocker(f->edit);
            f->edit->setText(kept);
            if (f->range)
                f->edit->setPlaceholderText(kept.isEmpty() ? noValuesText : QString());
        }
        // Done by hand, because the blocked signals keep noteTextChange from seeing the new text.
        settleField(*f);
        // The empty field of a bound without values, left as it was, is the
        // program's own.
        if (text == kept)
            continue;
        told << QStringLiteral("\"%1\" is not a number: \"%2\" keeps its value %3.")
                    .arg(text, f->name, kept.isEmpty() ? QStringLiteral("(no values)") : kept);
    }
    if (told.isEmpty())
        return true;
    // The fields show the values kept before the box takes the focus (which
    // ends the editing of a field once more).
    const QScopedValueRollback<bool> telling(tellingNumbers, true);
    TarvoMsg::message(TarvoMsg::MsgWarning, told.join(QLatin1Char('\n')), this);
    return false;
}

// Runs on textEdited, which setText does not emit, so filling the form neither writes this setting
// back nor asks for a restyle. The slots for firstColor, saturation and lightness work the same
// way.
void viewFuncDialog::on_lastColor_lineEdit_textEdited(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->lastColor_lineEdit, text, v))
        return;
    settings->lastColor = v;
    restyleRequested = true;
}

void viewFuncDialog::on_firstColor_lineEdit_textEdited(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->firstColor_lineEdit, text, v))
        return;
    settings->firstColor = v;
    restyleRequested = true;
}

void viewFuncDialog::on_saturation_lineEdit_textEdited(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->saturation_lineEdit, text, v))
        return;
    settings->saturation = v;
    restyleRequested = true;
}

void viewFuncDialog::on_lightness_lineEdit_textEdited(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->lightness_lineEdit, text, v))
        return;
    settings->lightness = v;
    restyleRequested = true;
}

// textChanged also fires for texts the program sets, so filling the form with a different number
// requests a restyle too; the constructor clears such requests at its end.
void viewFuncDialog::on_symMag_lineEdit_textChanged(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->symMag_lineEdit, text, v))
        return;
    settings->symMag = v;
    restyleRequested = true;
}

void viewFuncDialog::on_arrowMag_lineEdit_textChanged(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->arrowMag_lineEdit, text, v))
        return;
    settings->arrowMag = v;
    restyleRequested = true;
    // A new arrowMag asks for a rebuild in addition to the restyle that the neighbouring slots
    // request.
    rebuildRequested = true;
}

void viewFuncDialog::on_edgeShowFlow_lineEdit_textChanged(const QString &arg1)
{
    // Free text: any content is stored, without the number handling of the other line edits.
    settings->edgeShowFlow = arg1;
    restyleRequested = true;
}

void viewFuncDialog::on_labelMargin_lineEdit_textChanged(const QString &qstr)
{
    int v = 0;
    if (!takeWhole(ui->labelMargin_lineEdit, qstr, v))
        return;
    settings->labelMargin = v;
}

void viewFuncDialog::on_labelMag_lineEdit_textChanged(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->labelMag_lineEdit, text, v))
        return;
    settings->labelMag = v;
}

void viewFuncDialog::on_nodeMag_lineEdit_textChanged(const QString &text)
{
    int v = 0;
    if (!takeWhole(ui->nodeMag_lineEdit, text, v))
        return;
    settings->nodeMag = v;
}

void viewFuncDialog::on_zoomFactor_lineEdit_textChanged(const QString &arg1)
{
    double v = 0;
    // Reads in single precision to match the kind registered for this field in setupNumberFields;
    // with another reader, keptText could fail to see that the text and the stored value agree.
    if (takeSingle(ui->zoomFactor_lineEdit, arg1, v))
        settings->zoomFact = v;
}

void viewFuncDialog::on_alphaSubnet_lineEdit_textChanged(const QString &arg1)
{
    int v = 0;
    if (!takeWhole(ui->alphaSubnet_lineEdit, arg1, v))
        return;
    settings->alphaSubnet = v;
}

void viewFuncDialog::on_edgeMag_lineEdit_textChanged(const QString &arg1)
{
    double v = 0;
    if (takeDouble(ui->edgeMag_lineEdit, arg1, v))
        settings->edgeMag = v;
}

void viewFuncDialog::on_edgeConst_lineEdit_textChanged(const QString &qstr)
{
    double v = 0;
    if (takeDouble(ui->edgeConst_lineEdit, qstr, v))
        settings->edgeConst = v;
}

// --- colour buttons -------------------------------------------------------------------

void viewFuncDialog::on_pushButton_setEdgeLabelsColor_clicked()
{
    if (chooseColor(ui->pushButton_setEdgeLabelsColor, Qt::black, settings->edgeLabelsColor))
        restyleRequested = true;
}

void viewFuncDialog::on_pushButton_setNodeLabelsColor_clicked()
{
    if (chooseColor(ui->pushButton_setNodeLabelsColor, Qt::black, settings->nodeLabelsColor))
        restyleRequested = true;
}

void viewFuncDialog::on_pushButton_setBgrColor_clicked()
{
    chooseColor(ui->pushButton_setBgrColor, Qt::white, settings->bgrColor);
}

void viewFuncDialog::on_pushButton_setEdgeColorInactive_clicked()
{
    if (chooseColor(ui->pushButton_setEdgeColorInactive, Qt::darkGray,
                    settings->edgeColorInactive))
        restyleRequested = true;
}

void viewFuncDialog::on_pushButton_setEdgeColorNoFlow_clicked()
{
    if (chooseColor(ui->pushButton_setEdgeColorNoFlow, Qt::darkGray, settings->edgeColorNoFlow))
        restyleRequested = true;
}

// --- the template table -----------------------------------------------------------------

void viewFuncDialog::setRowTexts(int row, const QStringList &texts)
{
    QTableWidget *table = ui->tableWidget_elements;
    // value(c) yields an empty text for a column the list does not reach, so each template column
    // gets an item and the item() calls that follow have something to act on. The table owns the
    // items and deletes those they replace.
    for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c)
        table->setItem(row, c, new QTableWidgetItem(texts.value(c)));
    // The visibility is chosen from a list, never typed.
    table->item(row, PlotSettings::ColShow)->setFlags(Qt::ItemIsSelectable);
}

// Rebuilds the table from the type lists, then reads the saved files where their names are set,
// and applies at the end. The Reset button passes skipFiles, so its table keeps the default texts.
void viewFuncDialog::fillElementTable(const QStringList &edgeTypesIn, const QStringList &edgeLabelsIn,
                                      const QStringList &otherTypesIn, const QStringList &otherLabelsIn,
                                      bool skipFiles)
{
    // Copies first: Reset passes the dialog's own lists.
    const QStringList eTypes = edgeTypesIn;
    const QStringList eLabels = edgeLabelsIn;
    const QStringList oTypes = otherTypesIn;
    const QStringList oLabels = otherLabelsIn;
    edgeTypes = eTypes;
    edgeLabels = eLabels;
    otherTypes = oTypes;
    otherLabels = oLabels;
    resetTemplateTable();

    if (!skipFiles) {
        if (!vfdFile.trimmed().isEmpty())
            readVfdFile(vfdFile);
        if (!plotSettingsFile.trimmed().isEmpty()) {
            // Changes the record behind the form's back, so the widgets have to be refreshed
            // before the apply at the end.
            settings->readIni(plotSettingsFile);
            updateFormFromSettings();
        }
    }

    QTableWidget *table = ui->tableWidget_elements;
    // The bound leaves out the last column, which keeps its width.
    for (int c = 0; c + 1 < table->columnCount(); ++c)
        table->resizeColumnToContents(c);
    table->resizeRowsToContents();

    // Makes the new table take effect at once. Like a click on the button, this may ask about an
    // invalid colour range, and it emits apply() unless the user declines.
    on_pushButton_apply_clicked();
}

void viewFuncDialog::resetTemplateTable()
{
    const QStringList &eTypes = edgeTypes;
    const QStringList &eLabels = edgeLabels;
    const QStringList &oTypes = otherTypes;
    const QStringList &oLabels = otherLabels;
    templateIcons.clear();

    QTableWidget *table = ui->tableWidget_elements;
    if (QTableWidgetItem *header = table->horizontalHeaderItem(0))
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setColumnWidth(0, 100);
    table->setColumnWidth(1, 60);
    table->setColumnWidth(2, 50);
    table->setColumnWidth(3, 40);
    for (int c = 4; c <= 7; ++c)
        table->setColumnWidth(c, 60);

    // Dropping all rows first also removes the user's own templates, so no text or flag of the old
    // table survives in the new rows.
    table->setRowCount(0);
    // Rows below this count belong to the types, edge types first. on_pushButton_delete_clicked
    // refuses to remove them, and the user's templates come after them.
    typeRowCount = eTypes.size() + oTypes.size();
    table->setRowCount(typeRowCount);

    auto typeRow = [&](int row, const QString &type, const QStringList &texts) {
        table->setRowHeight(row, 25);
        // The path serves twice: for the icon in the row's header and, through templateIcons, for
        // the settings that handOverTemplates fills.
        const QString icon = netSymbolIconPath + type + QStringLiteral(".svg");
        templateIcons[type] = icon;
        table->setVerticalHeaderItem(row, new QTableWidgetItem(QIcon(icon), QString()));
        setRowTexts(row, texts);
        // Both names are locked in a type row. The short name is the key under which the row is
        // handed over, so an edit would detach the row from its type.
        table->item(row, PlotSettings::ColLongName)->setFlags(Qt::NoItemFlags);
        table->item(row, PlotSettings::ColShort)->setFlags(Qt::NoItemFlags);
    };
    const QString symMag = QString::number(settings->symMag);
    for (int i = 0; i < eTypes.size(); ++i) {
        // value(i) gives an empty label when the label list is shorter than the type list.
        typeRow(i, eTypes.at(i),
                {eLabels.value(i), eTypes.at(i), symMag, QString(), QStringLiteral("(name)"),
                 QStringLiteral("#000000"), QString(), QStringLiteral("127"), QString(),
                 QStringLiteral("127"), QString()});
    }
    for (int j = 0; j < oTypes.size(); ++j) {
        const QString &type = oTypes.at(j);
        const QString label = oLabels.value(j);
        const bool tBox = type.compare(QLatin1String("tBox"), Qt::CaseInsensitive) == 0;
        const bool subBox = type.compare(QLatin1String("subBox"), Qt::CaseInsensitive) == 0;
        // Half of symMag, cut to a whole number: 25 gives 12. The test for "internal" comes first,
        // so such a label gets nodeMag even with the type "sub".
        int size = int(settings->symMag * 0.5);
        if (label.contains(QLatin1String("internal"), Qt::CaseInsensitive))
            size = settings->nodeMag;
        else if (type == QLatin1String("sub"))
            size = settings->symMag;
        const QString font = tBox || subBox ? QStringLiteral("Calibri,8,-1,5,50,1,0,0,0,0") : QString();
        typeRow(eTypes.size() + j, type,
                {label, type, QString::number(size), QString(), QStringLiteral("(name)"),
                 tBox     ? QStringLiteral("#55aa00")
                 : subBox ? QStringLiteral("lightblue")
                          : QStringLiteral("#000000"),
                 tBox     ? QStringLiteral("lightgray")
                 : subBox ? QStringLiteral("#646464")
                          : QString(),
                 subBox ? QStringLiteral("180") : QStringLiteral("127"),
                 tBox || subBox ? QStringLiteral("lightgray") : QString(),
                 tBox     ? QStringLiteral("50")
                 : subBox ? QStringLiteral("150")
                          : QString(),
                 font});
    }
}

void viewFuncDialog::on_pushButton_reset_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_reset_clicked", [&] {
        fillElementTable(edgeTypes, edgeLabels, otherTypes, otherLabels, true);
    });
}

void viewFuncDialog::on_pushButton_add_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_add_clicked", [&] {
        QTableWidget *table = ui->tableWidget_elements;
        const int row = table->rowCount();
        // The first "temp<n>" from the new row's index upward that no row
        // uses: two rows of one name would hide each other in the plot.
        auto used = [table](const QString &name) {
            for (int r = 0; r < table->rowCount(); ++r) {
                const QTableWidgetItem *item = table->item(r, PlotSettings::ColShort);
                if (item && item->text().trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        };
        QString name;
        // The loop ends because each row can block one name at most. With 7 rows and "temp7"
        // already taken by one of them, the new row becomes "temp8".
        for (int n = row;; ++n) {
            name = QStringLiteral("temp%1").arg(n);
            if (!used(name))
                break;
        }
        // Added at the end, so the type rows keep their indexes below typeRowCount.
        table->insertRow(row);
        table->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
        setRowTexts(row, {templateLongName, name, QString::number(settings->symMag), QString(),
                          QStringLiteral("(name)"), QStringLiteral("#000000"), QString(),
                          QStringLiteral("127"), QString(), QString(), QString()});
        // Of the two names only the long one is locked. The short name of a user's template stays
        // editable, so rows can still come to share a name; handOverTemplates deals with that
        // case.
        table->item(row, PlotSettings::ColLongName)->setFlags(Qt::NoItemFlags);
    });
}

void viewFuncDialog::on_pushButton_delete_clicked()
{
    guardedEntry("viewFuncDialog::on_pushButton_delete_clicked", [&] {
        QTableWidget *table = ui->tableWidget_elements;
        // currentRow() is -1 when no cell is current, which leads to the same message as a type
        // row.
        const int row = table->currentRow();
        if (row >= typeRowCount && row >= 0)
            table->removeRow(row);
        else
            TarvoMsg::info(QStringLiteral("Deleting this row is not allowed!"));
    });
}

// Rebuilds the map from the table as it stands. The trimmed short name is the key and the first
// row with a name wins; a row without a short name goes in under the empty key.
void viewFuncDialog::handOverTemplates()
{
    templateRows.clear();
    QTableWidget *table = ui->tableWidget_elements;
    QStringList names;
    QStringList repeated;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *shortItem = table->item(r, PlotSettings::ColShort);
        const QString name = shortItem ? shortItem->text().trimmed() : QString();
        if (templateRows.find(name) != templateRows.end()) {
            // Its texts would join the earlier row's entry, which the plot
            // would then refuse together with every later entry.
            repeated << name;
            continue;
        }
        QStringList texts;
        // A cell without an item still adds an empty text, so a text's position in the list equals
        // its column number.
        for (int c = 0; c < PlotSettings::TemplateColumnCount; ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            texts << (item ? item->text().trimmed() : QString());
        }
        templateRows.emplace(name, texts);
        names << name;
    }
    if (!repeated.isEmpty())
        TarvoMsg::info(QStringLiteral("Template names used by an earlier row (letter case "
                                      "ignored), rows left out: %1")
                           .arg(repeated.join(QStringLiteral(", "))));
    settings->setTemplatesSizeLabel(templateRows, templateIcons);
    // names.last() needs a non-empty list. The names go over in row order, without those of the
    // rows left out above.
    if (!names.isEmpty())
        metaData->setPropRange(keyVisTemplate, QString(), names.last(),
                               names.join(QLatin1Char(',')));
}
