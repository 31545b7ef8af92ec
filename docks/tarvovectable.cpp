/*
 * Lists the properties of network elements as table rows, filtered either by one chosen property
 * or by the patterns of a category, and draws the listed elements in a plot of its own. The form
 * slots store their setting and call updateTable, which runs fillTable; that sets the patterns,
 * lets fillRow gather rows in pendingRows, and hands them to the table model through flushRows.
 * The busy flag makes updateTable return at once, so lists and check boxes can be changed in code
 * without a rebuild for each signal. Listed elements are first just noted and are copied into
 * ownNetData when showPlot or ownModel needs them, so a table that is never plotted costs no copy.
 */
#include "tarvovectable.h"
#include "ui_tarvovectable.h"

#include "docks/propertykey.h"
#include "docks/tarvosearch.h"
#include "docks/userpatterns.h"
#include "loading/formulaeval.h"
#include "model/element.h"
#include "model/keys.h"
#include "model/netmetadata.h"
#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/selection.h"
#include "plot/subnetupdate.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"
#include "services/utilities.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// The column order is name, type, property, value, unit, result, numsort. setHeaders and fillRow
// rely on it by position, so a moved column has to move there and in the two indices below as
// well.
constexpr int columnCount = 7;
constexpr int valueColumn = 3;
constexpr int rankColumn = 6;

const QString fromSearchName = QStringLiteral("fromSearch");
// Replaced with regard to case in fillRow: in a formula, @ELE becomes @ followed by the escaped
// name of the element being listed.
const QString placeholder = QStringLiteral("@ELE");

// An empty pattern is met by every text, an invalid one by none; otherwise
// the expression must match somewhere in the text.
bool patternMatches(QRegExp &rx, const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return true;
    return rx.isValid() && rx.indexIn(text) != -1;
}

// Keys whose value names another element: a click on such a value marks it.
bool namesElement(const QString &key)
{
    // The anchors demand the whole key: node1 and NODE1 pass, node10 does not.
    static const QRegExp rx(QStringLiteral("^name$|^node1$|^node2$|^gasnode$|^driven$"),
                            Qt::CaseInsensitive);
    // A QRegExp stores the captures of its last match, so the search runs on a copy and the shared
    // static object keeps its state.
    QRegExp copy = rx;
    return copy.indexIn(key) != -1;
}

// Just the beginning is compared, because in category mode setHeaders appends the pattern to the
// title, as in "name\n(^P)".
bool headerStartsWith(const QString &header, const char *word)
{
    return header.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

// Builds the window in property mode with no property chosen; the lists stay empty until initLists
// or on_updateCats delivers them.
TarvoVecTable::TarvoVecTable(QString path, NetData *netData, EditMode editMode, Selection *selection,
                             QWidget *parent)
    : QTabWidget(parent)
    , ui(new Ui_TarvoVecTable)
    , model(new VecTableModel(this))
    , workPath(path)
    , netData(netData)
    , mode(editMode)
    , mainSelection(selection)
    , metaData(NetMetaData::instance())
{
    // Set before setupUi, which connects the on_ slots by name: check boxes changed below may emit
    // signals, and their slots would otherwise start an update on a half-built window.
    busy = true;
    // Registration by name lets a CatMap be passed through queued signal connections.
    qRegisterMetaType<CatMap>("CatMap");

    // 1. Form; deleted when closed; its own key filter.  The table takes the
    // Copy key for its current cell, so the filter watches it too.
    ui->setupUi(this);
    ui->tableWidget->setModel(model);
    setAttribute(Qt::WA_DeleteOnClose);
    installEventFilter(this);
    ui->tableWidget->installEventFilter(this);

    // 2. Start in property mode with nothing chosen.
    currentCat.clear();
    // With no categories the property box stays disabled, so the user cannot leave property mode
    // until on_updateCats brings some.
    catsAvailable = false;
    ui->checkBoxProp->setEnabled(false);
    currentVecProp.clear();
    propertyMode = true;
    ui->comboBoxCat->setEnabled(false);
    nonZero = false;
    ui->checkBoxNonZero->setChecked(false);
    useSelection = false;
    ui->checkBoxUseSel->setChecked(false);

    // 3. Table layout and the right click.
    QTableView *table = ui->tableWidget;
    sortRows(0, Qt::AscendingOrder);
    const int widths[columnCount] = {120, 60, 60, 150, 60, 60, 60};
    for (int c = 0; c < columnCount; ++c)
        table->setColumnWidth(c, widths[c]);
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &TarvoVecTable::onTableContextMenu);
    // QFont::pixelSize() is -1 for a font given in points.
    rowHeight = QFontInfo(font()).pixelSize() + 8;
    // Has to be cleared before the updateTable call at the end, which would otherwise return
    // without doing anything.
    busy = false;

    // 4. The own view over the own model.
    guardedEntry("TarvoVecTable::TarvoVecTable", [&] {
        // If this step fails, ownView or ownPlotWidget may be missing while the table still works;
        // setPlotSettings, setWorkPath, updateTable and showPlot therefore test the pointers they
        // use.
        ownView.reset(new NetVisControl(&ownNetData, workPath));
        ownView->resetGraph();
        ownPlotWidget = ownView->netPlot();
        PlotSettings &s = ownPlotWidget->settings;
        s.fixAxesRatio = true;
        s.colorScalePos = 1;
        s.alphaSubnet = 0;
        s.widthFunc = QStringLiteral("d");
    });

    // 5. The values tab, filled.
    setCurrentIndex(0);
    updateTable();
}

// The filters go first and ui is then set to null, since eventFilter reads ui->tableWidget and
// tests ui before it does so.
TarvoVecTable::~TarvoVecTable()
{
    removeEventFilter(this);
    if (ui->tableWidget)
        ui->tableWidget->removeEventFilter(this);
    // Frees just the struct of pointers made by the form; the widgets are children of this window
    // and are destroyed by the base class.
    delete ui;
    ui = nullptr;
    TarvoMsg::debug(QStringLiteral("Vector Table deleted."));
    // A plot placed into the plot tab stays with the tab.
    ownView.reset();
}

// ---------------------------------------------------------------------------
// Settings and lists

void TarvoVecTable::setPlotSettings(const PlotSettings &settings)
{
    // Replaces the settings as a whole, including those the constructor chose, such as the fixed
    // axes ratio. The colour function is set again from the current property at the next showPlot.
    if (ownPlotWidget)
        ownPlotWidget->settings = settings;
}

void TarvoVecTable::setWorkPath(const QString &path)
{
    // Used for the file name proposed in the save dialog, and passed on to the own view if there
    // is one.
    workPath = path;
    if (ownView)
        ownView->setPath(path);
}

// Fills the property list and the categories, chooses vecProp if it is known, and then tries to
// show the search category.
void TarvoVecTable::initLists(QString vecProp, CatMap catDataInput)
{
    // The old value is restored rather than false, because these methods nest: on_updateCats is
    // called below while busy is set and must leave it set.
    const bool wasBusy = busy;
    busy = true;
    guardedEntry("TarvoVecTable::initLists", [&] {
        const auto &longNames = metaData->getPropLongNameMap();
        longNameToKey.clear();
        propKeys.clear();
        QStringList names;
        for (const auto &entry : longNames) {
            // The box entries and propKeys are filled in the same pass, so index i means the same
            // property in both; the loop below depends on that.
            longNameToKey.emplace(entry.first, entry.second);
            names << entry.first;
            propKeys << entry.second;
        }
        ui->comboBoxProp->clear();
        ui->comboBoxProp->addItems(names);

        on_updateCats(catDataInput);

        // The key itself, without regard to case (a key is no expression).
        for (int i = 0; i < propKeys.size(); ++i) {
            if (propKeys.at(i).compare(vecProp, Qt::CaseInsensitive) == 0) {
                // Assigned directly, since the box emits no signal when i already is its current
                // index, as happens for the first entry after filling.
                currentVecProp = propKeys.at(i);
                ui->comboBoxProp->setCurrentIndex(i);
                break;
            }
        }
    });
    busy = wasBusy;
    // Called after busy has its old value back, because on_showCat ends in updateTable. If there
    // is no category of that name, no update is started here and the table keeps its rows.
    on_showCat(fromSearchName);
}

void TarvoVecTable::on_updateCats(CatMap catDataInput)
{
    TarvoMsg::debug(QStringLiteral("vectable updatecats"));
    const bool wasBusy = busy;
    busy = true;
    guardedEntry("TarvoVecTable::on_updateCats", [&] {
        catData = catDataInput;
        catNames = catData.keys();
        ui->comboBoxCat->clear();
        ui->comboBoxCat->addItems(catNames);
        if (catNames.isEmpty()) {
            currentCat.clear();
            catsAvailable = false;
        } else {
            // From here on currentCat is a key of catData whenever catsAvailable is true. The
            // comparison respects case, like the constFind in fillTable.
            if (!catNames.contains(currentCat, Qt::CaseSensitive))
                currentCat = catNames.first();
            catsAvailable = true;
        }
        ui->checkBoxProp->setEnabled(catsAvailable);
    });
    busy = wasBusy;
    // In property mode the categories have no influence on the rows, so a rebuild would give the
    // same table.
    if (!propertyMode)
        updateTable();
}

// Looks for the category without regard to case and switches to category mode. An unknown name
// changes neither mode nor rows; the window is raised in both cases.
void TarvoVecTable::on_showCat(QString catToShow)
{
    guardedEntry("TarvoVecTable::on_showCat", [&] {
        int found = -1;
        for (int i = 0; i < ui->comboBoxCat->count(); ++i) {
            if (ui->comboBoxCat->itemText(i).compare(catToShow, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            const bool wasBusy = busy;
            // Both the new index and the cleared check box can trigger an update through their
            // slots; busy holds these back so that the single call below does the work.
            busy = true;
            ui->comboBoxCat->setCurrentIndex(found);
            // Set here as well, because no signal comes when the box already shows this entry. The
            // spelling is taken from the box, not from the argument.
            currentCat = ui->comboBoxCat->itemText(found);
            // Clearing the box runs on_checkBoxProp_toggled, which turns propertyMode off and
            // swaps which of the two lists is enabled.
            ui->checkBoxProp->setChecked(false);
            busy = wasBusy;
            updateTable();
        }
        raise();
    });
}

void TarvoVecTable::on_useSearchConfig()
{
    on_showCat(fromSearchName);
}

// ---------------------------------------------------------------------------
// Form slots

void TarvoVecTable::on_pushButtonUpdate_clicked()
{
    // Forgets the last reported pattern fault, so an update asked for by button reports it again,
    // while updates started by other slots stay quiet about the same fault.
    toldPatternFault.clear();
    updateTable();
}

void TarvoVecTable::on_pushButtonTryNumSort_clicked()
{
    // Works on the rows already listed and does not look at numSortFlag, so it can also rank a
    // table that fillTable left in name order.
    guardedEntry("TarvoVecTable::on_pushButtonTryNumSort_clicked", [&] { numericSort(); });
}

void TarvoVecTable::on_pushButtonClose_clicked()
{
    // WA_DeleteOnClose is set, so an accepted close also destroys this object, deferred until
    // control is back in the event loop. A pointer kept elsewhere must not be used after that.
    close();
}

void TarvoVecTable::on_closePlotButton_clicked()
{
    close();
}

void TarvoVecTable::on_comboBoxCat_currentIndexChanged(QString qstr)
{
    // Stored even while busy, so the member follows the box; just the update is held back.
    currentCat = qstr;
    TarvoMsg::debug(QStringLiteral("cat changed to ") + qstr);
    updateTable();
}

void TarvoVecTable::on_comboBoxProp_currentIndexChanged(QString qstr)
{
    // A text missing from the map, such as the empty one sent when the box is cleared, gives an
    // empty key.
    const auto it = longNameToKey.find(qstr);
    currentVecProp = it == longNameToKey.end() ? QString() : it->second;
    updateTable();
}

void TarvoVecTable::on_checkBoxProp_toggled(bool checked)
{
    // Without categories a toggle is ignored, so the table cannot enter a mode that has no
    // patterns to work with.
    if (!catsAvailable)
        return;
    propertyMode = checked;
    ui->comboBoxProp->setEnabled(checked);
    ui->comboBoxCat->setEnabled(!checked);
    updateTable();
}

void TarvoVecTable::on_checkBoxNonZero_toggled(bool checked)
{
    nonZero = checked;
    updateTable();
}

void TarvoVecTable::on_checkBoxUseSel_toggled(bool checked)
{
    useSelection = checked;
    updateTable();
}

// Emits elementMarked if the clicked cell names an element, and returns whether it did, which
// onTableContextMenu uses. A cell in the name column qualifies if it has text; one in the value
// column needs a fitting key in its row: with property node1 and value N7, the signal carries N7.
bool TarvoVecTable::on_tableWidget_clicked(const QModelIndex &index)
{
    bool marked = false;
    guardedEntry("TarvoVecTable::on_tableWidget_clicked", [&] {
        if (!index.isValid() || index.model() != model)
            return;
        const QString text = model->text(index.row(), index.column());
        if (text.isEmpty())
            return;
        const QString headerText = model->headerText(index.column());
        if (headerStartsWith(headerText, "name"))
            marked = true;
        else if (headerStartsWith(headerText, "value"))
            marked = namesElement(model->text(index.row(), 2));
        if (marked)
            emit elementMarked(text);
    });
    return marked;
}

// Marks the element first and then emits this window's own menu signal, so a receiver finds the
// element already marked. The position is passed on as it came, in coordinates of the table's
// viewport, not of this window.
void TarvoVecTable::onTableContextMenu(const QPoint &pos)
{
    const QModelIndex index = ui->tableWidget->indexAt(pos);
    if (!index.isValid())
        return;
    if (on_tableWidget_clicked(index))
        guardedEntry("TarvoVecTable::onTableContextMenu",
                     [&] { emit customContextMenuRequested(pos); });
}

void TarvoVecTable::on_TarvoVecTable_currentChanged(int index)
{
    // Index 1 is the plot tab; the plot is drawn as the tab comes up, not with each table update.
    if (index == 1)
        showPlot();
}

// ---------------------------------------------------------------------------
// The update

void TarvoVecTable::updateTable()
{
    // Skips the call altogether; nothing is queued, so code that sets busy must call updateTable
    // itself afterwards if the rows have to change.
    if (busy)
        return;
    TarvoMsg::debug(QStringLiteral("update vectable started  ..."));
    // Guarded apart from the fill below, so a failure while emptying the plot does not keep the
    // table from being rebuilt.
    guardedEntry("TarvoVecTable::updateTable", [&] {
        if (ownView)
            ownView->resetGraph();
    });
    busy = true;
    if (!guardedEntry("TarvoVecTable::updateTable", [&] { fillTable(); })) {
        // pendingRows is a member: after a failed fill the rows gathered so far would otherwise
        // stay in memory until the next update.
        pendingRows.clear();
        pendingRows.shrink_to_fit();
    }
    busy = false;
    TarvoMsg::debug(QStringLiteral("... update finished."));
    // The update emptied the own plot: a plot tab left showing draws the
    // new rows at once (shown later, the tab draws them as it comes up).
    if (currentIndex() == 1)
        showPlot();
    // A pattern that is no valid expression matches nothing: said, not left
    // to an empty table.
    if (patternFault.isEmpty()) {
        toldPatternFault.clear();
    } else if (patternFault != toldPatternFault) {
        // Remembered so that the same fault is told once and not at each toggle or list change.
        // The message comes last, when busy is already cleared and the table is complete.
        toldPatternFault = patternFault;
        TarvoMsg::message(TarvoMsg::MsgWarning, patternFault, this);
    }
}

void TarvoVecTable::fillTable()
{
    // The order of steps matters: fillRow reads the patterns, expressions, exactPropKey and
    // formulaFlag, so these are set before the first element is visited, and numericSort reads the
    // model, so it runs after flushRows.
    QTableView *table = ui->tableWidget;
    model->setRows({});
    rowCounter = 0;
    // Starts true and can only be lowered: here for a property without a default unit, or in
    // fillRow by a listed row whose key has none. One such row is enough to leave the table in
    // name order.
    numSortFlag = true;
    if (propertyMode && defaultUnitName(currentVecProp).isEmpty())
        numSortFlag = false;

    // Patterns of the current category; a formula category's text is its
    // value field, or its formula field when the value field is empty.
    namePattern.clear();
    typePattern.clear();
    propPattern.clear();
    valuePattern.clear();
    // In property mode the patterns stay empty, and patternMatches accepts any text for an empty
    // pattern, so fillRow needs no separate branch for names and types.
    if (!propertyMode && catsAvailable) {
        const auto it = catData.constFind(currentCat);
        if (it != catData.constEnd()) {
            namePattern = it->name;
            typePattern = it->type;
            propPattern = it->prop;
            valuePattern = it->value.isEmpty() ? it->formula : it->value;
        }
    }
    nameRx = QRegExp(namePattern, Qt::CaseInsensitive, QRegExp::RegExp);
    typeRx = QRegExp(typePattern, Qt::CaseInsensitive, QRegExp::RegExp);
    propRx = QRegExp(propPattern, Qt::CaseInsensitive, QRegExp::RegExp);
    valueRx = QRegExp(valuePattern, Qt::CaseInsensitive, QRegExp::RegExp);
    // If this is not empty, fillRow looks up that single key instead of walking through the
    // element's whole property map.
    exactPropKey = exactKeyOf(propPattern);

    setHeaders();
    // An @ in the value pattern makes it a formula that is evaluated for each element; without one
    // it is an expression matched against the stored value.
    formulaFlag = !propertyMode && valuePattern.contains(QLatin1Char('@'));
    // A formula is no expression to match.
    const QStringList invalid = invalidPatterns({{QStringLiteral("name"), namePattern},
                                                 {QStringLiteral("type"), typePattern},
                                                 {QStringLiteral("property"), propPattern},
                                                 {QStringLiteral("value"), formulaFlag ? QString() : valuePattern}});
    patternFault = invalid.isEmpty()
                       ? QString()
                       : QStringLiteral("Category \"%1\": %2\nNo element matches it.")
                             .arg(currentCat, invalid.join(QLatin1Char('\n')));

    pendingRows.clear();
    listedElements.clear();
    // Tells fillOwnModel that its copy no longer belongs to the rows; the copying itself waits for
    // the first request.
    ownModelDue = true;
    if (useSelection) {
        // With the selection filter on and no selection at hand, the table stays empty instead of
        // falling back to the whole network.
        if (mainSelection) {
            for (const auto &entry : mainSelection->selectedNodes)
                fillRow(entry.second->second, netData->nodes);
            for (const auto &entry : mainSelection->selectedEdges)
                fillRow(entry.second->second, netData->edges);
            for (const auto &entry : mainSelection->selectedBoxes)
                fillRow(entry.second->second, netData->tBoxes);
            for (const QString &name : mainSelection->selectedSubnets) {
                // Subnets are selected by name, so a name that is no longer in the model is passed
                // over.
                if (const element *sub = findPtr(netData->assembledSubnets, name))
                    fillRow(*sub, netData->assembledSubnets);
            }
        }
    } else if (propertyMode || catsAvailable) {
        // This order shows in the table: the sort in flushRows is stable, so a node is listed
        // before an edge of the same name.
        for (const elements *container :
             {&netData->nodes, &netData->edges, &netData->tBoxes, &netData->assembledSubnets}) {
            for (const auto &entry : *container)
                fillRow(entry.second, *container);
        }
    }

    flushRows();
    if (numSortFlag)
        numericSort();
    table->resizeColumnsToContents();
}

void TarvoVecTable::setHeaders()
{
    // The titles must go on beginning with "name" and "value", since on_tableWidget_clicked
    // recognises those columns by their titles. The line break before the pattern is turned into a
    // blank by writeCsv.
    QStringList headers;
    if (propertyMode) {
        headers << QStringLiteral("name") << QStringLiteral("type") << QStringLiteral("property")
                << QStringLiteral("value") << QStringLiteral("unit")
                << QStringLiteral("result\n(%1)").arg(currentVecProp) << QStringLiteral("numsort");
    } else {
        headers << QStringLiteral("name\n(%1)").arg(namePattern)
                << QStringLiteral("type\n(%1)").arg(typePattern)
                << QStringLiteral("property\n(%1)").arg(propPattern) << QStringLiteral("value")
                << QStringLiteral("unit") << QStringLiteral("result\n(%1)").arg(valuePattern)
                << QStringLiteral("numsort");
    }
    model->setHeaders(headers);
}

// Appends one row to pendingRows for each property that passes the filters. An element lacking a
// name or a type gives no rows. The container is noted along with the element so that fillOwnModel
// can look it up again later.
void TarvoVecTable::fillRow(const element &ele, const elements &from)
{
    const QString *namePtr = findPtr(ele, keyName);
    const QString *typePtr = findPtr(ele, keyType);
    if (!namePtr || !typePtr)
        return;
    const QString &eleName = *namePtr;
    if (!patternMatches(nameRx, namePattern, eleName)
        || !patternMatches(typeRx, typePattern, *typePtr))
        return;

    // Every property, or the one that the vector property or an exact key
    // pattern names.
    auto it = ele.begin();
    auto last = ele.end();
    const QString &onlyKey = propertyMode ? currentVecProp : exactPropKey;
    if (propertyMode || !onlyKey.isEmpty()) {
        // Narrows the range to one entry. If the key is missing, it and last are both the end and
        // the loop does not run. In property mode this path is taken even for an empty key, so
        // having no property chosen does not list every property.
        it = ele.find(onlyKey);
        if (it != last)
            last = std::next(it);
    }

    // The formula does not depend on the property: evaluated once for the
    // element, at its first property that passes the key pattern.
    bool evaluated = false;
    bool formulaOk = false;
    QString formulaResult;
    const PropertyFormats &formats = metaData->propertyFormats;
    // Compared at the end to see whether this element added rows; it is then noted once, however
    // many of its properties are listed.
    const size_t rowsBefore = pendingRows.size();

    for (; it != last; ++it) {
        const QString &key = it->first;
        // Hidden properties are left out, with the type as the exception, so a pattern can still
        // list it.
        if (isHiddenProp(key) && key.compare(keyType, Qt::CaseInsensitive) != 0)
            continue;
        QString result = it->second;
        if (!propertyMode) {
            if (!patternMatches(propRx, propPattern, key))
                continue;
            if (!formulaFlag) {
                // The stored text is matched, not the converted and formatted one shown in the
                // value column. A pattern for a number has to be written in the stored unit.
                if (!patternMatches(valueRx, valuePattern, it->second))
                    continue;
            } else {
                if (!evaluated) {
                    evaluated = true;
                    QString formula = valuePattern;
                    formula.replace(placeholder,
                                    QLatin1Char('@') + TarvoSearch::escapeForFormula(eleName),
                                    Qt::CaseSensitive);
                    QString equation;
                    // Zero means success. After a failure formulaOk stays false, so the remaining
                    // properties of this element are skipped without a new attempt.
                    formulaOk = evaluateFormula(formula, equation, formulaResult, netData) == 0;
                }
                if (!formulaOk)
                    continue;
                // The value column still shows the property, while the result column and the
                // nonZero filter use the formula: a result of 0 drops the row even if the property
                // itself is 5.
                result = formulaResult;
            }
        }
        // Text that is no number reads as 0.
        if (nonZero && result.toDouble() == 0.0)
            continue;

        // Reached after the filters, so a property that is not listed cannot switch off the
        // automatic numeric sort.
        const QString unitName = defaultUnitName(key);
        if (unitName.isEmpty())
            numSortFlag = false;
        VecTableModel::Row row;
        row.texts[0] = eleName;
        row.texts[1] = *typePtr;
        row.texts[2] = key;
        // Converted from the default unit to the convention unit and then formatted, whereas the
        // result column keeps its text unconverted; the two can therefore show different numbers
        // for the same property. numericSort ranks by this converted text.
        row.texts[3] = formats.formatTableValue(
            key, convertValueText(it->second, unitName, conventionUnitName(key), -1, -1));
        row.texts[4] = conventionUnit(key);
        row.texts[5] = result;
        // A running number from 1 in the order of listing; numericSort replaces it with the rank
        // by value.
        row.rank = rowCounter + 1;
        pendingRows.push_back(std::move(row));
        ++rowCounter;
    }

    // The listed element, copied into the own model when that is first
    // needed (fillOwnModel).
    if (pendingRows.size() != rowsBefore)
        listedElements.push_back(ListedElement{&from, &ele, eleName});
}

// Copies the listed elements into ownNetData, at most once after each update.
void TarvoVecTable::fillOwnModel()
{
    if (!ownModelDue)
        return;
    // Cleared before the work, so a second call adds nothing twice. It also means that a copy
    // broken off half way is not tried again until the next update.
    ownModelDue = false;
    // An element no longer in the main model (or another one of its name:
    // the model was rebuilt since the update) is left out.
    for (const ListedElement &listed : listedElements) {
        // The stored pointer may be stale by now, so it is compared but never dereferenced; the
        // element is reached through a fresh lookup by name.
        const element *ele = findPtr(*listed.container, listed.name);
        if (ele != listed.ele)
            continue;
        // The listed element and the end nodes of an edge, for the plot tab.
        ownNetData.addElement(*ele);
        // An edge can be listed without its nodes: for one running from A to B, both A and B are
        // copied along. Elements without these keys skip the loop body.
        for (const QString *endKey : {&keyNode1, &keyNode2}) {
            const QString *nodeName = findPtr(*ele, *endKey);
            if (!nodeName)
                continue;
            const auto node = netData->nodes.find(*nodeName);
            if (node == netData->nodes.end())
                continue;
            // emplace leaves an existing entry as it is, so a node already present is overwritten
            // by assignment to match the main model.
            const auto own = ownNetData.nodes.find(node->first);
            if (own != ownNetData.nodes.end())
                own->second = node->second;
            else
                ownNetData.nodes.emplace(node->first, node->second);
        }
    }
    listedElements.clear();
    listedElements.shrink_to_fit();
}

const NetData &TarvoVecTable::ownModel()
{
    // Filled on request, so callers get the listed elements even if the plot tab was never opened.
    // The returned reference is to a member whose contents change with later updates.
    fillOwnModel();
    return ownNetData;
}

void TarvoVecTable::flushRows()
{
    // Sorted by name before they go in, as the table's own sort by the name
    // column orders them (text by code units, equal names in the order
    // listed), so the rows are not compared once more: the name column's
    // indicator is set without a signal.
    std::stable_sort(pendingRows.begin(), pendingRows.end(),
                     [](const VecTableModel::Row &a, const VecTableModel::Row &b) {
                         return a.texts[0] < b.texts[0];
                     });
    QTableView *table = ui->tableWidget;
    QHeaderView *rowHeader = table->verticalHeader();
    if (!pendingRows.empty()) {
        // Every row of the same height: set while the table is empty, the
        // rows get it as they come in.
        if (rowHeight < rowHeader->minimumSectionSize())
            rowHeader->setMinimumSectionSize(rowHeight);
        rowHeader->setDefaultSectionSize(rowHeight);
    }
    model->setRows(std::move(pendingRows));
    // A moved-from vector is valid but its contents are unspecified; the assignment makes it
    // definitely empty for the next fill.
    pendingRows = {};
    {
        const QSignalBlocker quiet(table->horizontalHeader());
        table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    }
}

// Sets the indicator silently and sorts the model directly, so the header's signal cannot cause a
// second sort of the same rows.
void TarvoVecTable::sortRows(int column, Qt::SortOrder order)
{
    QHeaderView *header = ui->tableWidget->horizontalHeader();
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(column, order);
    }
    model->sort(column, order);
}

void TarvoVecTable::numericSort()
{
    TarvoMsg::debug(QStringLiteral("    numsort started ..."));
    // Equal values keep their order: a stable sort of the rows that read as
    // numbers.
    const int rows = model->rows();
    std::vector<std::pair<double, int>> byValue;
    byValue.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        bool ok = false;
        const double v = model->text(r, valueColumn).toDouble(&ok);
        // NaN compares false with everything, which would break the ordering that stable_sort
        // requires, so it is treated like text.
        if (ok && !std::isnan(v))
            byValue.emplace_back(v, r);
    }
    std::stable_sort(byValue.begin(), byValue.end(),
                     [](const std::pair<double, int> &a, const std::pair<double, int> &b) {
                         return a.first < b.first;
                     });
    // Rows without a number get 0 ("x").
    std::vector<int> ranks(size_t(rows), 0);
    // Values 5, abc, 2, 5 in rows 0 to 3 give the ranks 2, 0, 1, 3: the smallest number gets 1,
    // and of the two fives the upper row comes first.
    int k = 1;
    for (const auto &entry : byValue)
        ranks[size_t(entry.second)] = k++;
    // The ranks are stored by current row position, so they must be set before the sort moves the
    // rows.
    model->setRanks(ranks);
    sortRows(rankColumn, Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------
// CSV file and clipboard

QString TarvoVecTable::csvCell(const QString &text, int column, bool comma)
{
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b"; with the
    // separator included, so each line ends in a semicolon. Just the value column gets a decimal
    // comma; the header passes column -1 to stay clear of that.
    QString cell = column == valueColumn ? valueWithDecimalComma(text, comma) : text;
    cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1String("\";");
}

void TarvoVecTable::on_pushButtonSave_clicked()
{
    guardedEntry("TarvoVecTable::on_pushButtonSave_clicked", [&] {
        const QString proposed = workPath + QStringLiteral("/table_")
                                 + (propertyMode ? currentVecProp : currentCat)
                                 + QStringLiteral(".csv");
        const QString fileName = TarvoDialogs::getSaveFileName(
            this, QStringLiteral("Choose File"), proposed,
            QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
        // An empty name means the dialog was cancelled.
        if (fileName.isEmpty())
            return;
        writeCsv(fileName);
    });
}

bool TarvoVecTable::writeCsv(const QString &fileName)
{
    const bool comma = useComma();
    // Writes the whole table to the device it is given, and returns false as soon as fewer bytes
    // are taken than offered, which lets the caller report the failure.
    auto produce = [&](QIODevice &file) {
        // The header: line breaks as blanks; quotes doubled like the cells',
        // since a pattern or formula in a header may hold one.
        QString text;
        for (int c = 0; c < VecTableModel::columns; ++c) {
            QString h = model->headerText(c);
            h.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text += csvCell(h, -1, false);
        }
        text += QLatin1Char('\n');

        const int rows = model->rows();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < VecTableModel::columns; ++c)
                text += csvCell(model->text(r, c), c, comma);
            text += QLatin1Char('\n');
            // Written in parts, so a large table needs no second copy in full.
            if (text.size() > (1 << 20) || r + 1 == rows) {
                // Reached once the text exceeds 1,048,576 characters or with the last row. The
                // count to compare is that of the UTF-8 bytes, which can be larger than the number
                // of characters.
                const QByteArray bytes = text.toUtf8();
                if (file.write(bytes) != bytes.size())
                    return false;
                text.clear();
            }
        }
        // Holds text only if the table has no rows: the last row empties the buffer in the loop,
        // so what remains here is the header line alone.
        if (!text.isEmpty()) {
            const QByteArray bytes = text.toUtf8();
            if (file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    };
    QString error;
    if (!writeFileSafely(fileName, produce, &error)) {
        TarvoMsg::message(TarvoMsg::MsgWarning, QStringLiteral("Could not write the table file %1: %2")
                                                    .arg(fileName, error));
        return false;
    }
    return true;
}

void TarvoVecTable::on_actionCopy_selectedItems_triggered()
{
    const bool comma = useComma();
    // The selected cells, row by row in the order shown, in column order.
    std::vector<std::pair<int, int>> cells;
    const QItemSelectionModel *selected = ui->tableWidget->selectionModel();
    if (selected) {
        for (const QItemSelectionRange &range : selected->selection()) {
            if (range.model() != model)
                continue;
            for (int r = range.top(); r <= range.bottom(); ++r)
                for (int c = range.left(); c <= range.right(); ++c)
                    cells.emplace_back(r, c);
        }
    }
    // Ranges come in the order they were selected. Sorting the pairs puts them by row and then by
    // column, and a cell covered by two ranges is kept once.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    QStringList lines;
    QString line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += csvCell(model->text(cells[i].first, cells[i].second), cells[i].second, comma);
        // A line ends at the last cell or where the next one lies in another row; the size is
        // tested first, so cells[i + 1] is not read past the end.
        if (i + 1 == cells.size() || cells[i + 1].first != cells[i].first) {
            lines << line;
            line.clear();
        }
    }
    // With nothing selected the list is empty and the clipboard receives an empty text, replacing
    // what it held.
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TarvoVecTable::on_actionHelp_triggered()
{
    openHelpPage(QStringLiteral("tab_cat_search.html"));
}

bool TarvoVecTable::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the table, whose own copy would take just the current
    // cell. Other events go on to the base class.
    if (ui && event->type() == QEvent::KeyPress
        && (watched == this || watched == ui->tableWidget)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            guardedEntry("TarvoVecTable::copy", [&] { on_actionCopy_selectedItems_triggered(); });
            return true;
        }
        // Handled at the window alone; a key press the table ignores is passed up to its parents
        // and arrives here then.
        if (watched == this && key->key() == Qt::Key_F1) {
            guardedEntry("TarvoVecTable::help", [&] { on_actionHelp_triggered(); });
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Plot tab

void TarvoVecTable::showPlot()
{
    // The partial model's checks log instead of showing boxes; the flag is
    // cleared on every way out.
    setQuietMode(true);
    struct QuietOff
    {
        ~QuietOff() { setQuietMode(false); }
    } quietOff;

    guardedEntry("TarvoVecTable::showPlot", [&] {
        if (!ownView || !ownPlotWidget)
            return;
        NetPlot *plot = ownPlotWidget;
        plot->plotItems->clear();
        PlotSettings &s = plot->settings;
        s.colorFunc = currentVecProp;
        // The node colouring follows just when the property is a node function; otherwise it keeps
        // its earlier setting.
        if (metaData->isNodeFunction(currentVecProp))
            s.nodeColorFunc = currentVecProp;
        // Must come before minMax, which reads ownNetData. The colour range thus covers the listed
        // elements and the copied end nodes, not the whole network.
        fillOwnModel();
        ownNetData.minMax(s.colorFunc, s.minVal_edgeColor, s.maxVal_edgeColor, s.absColor);
        // No element with a value leaves the range inverted at its start
        // values: the colour bar says "no values" instead of showing them.
        plot->colorValuesMissing = !(s.minVal_edgeColor <= s.maxVal_edgeColor);

        ownView->initGraph();
        ownView->subnetUpdate()->update_subnets(true);
        NetUpdate &engine = ownView->netUpdate();
        engine.updatePlot(true, 1, 1);
        engine.pixtest(-1, true);

        // Adding the plot to the layout makes it a child of the tab, which is needed just once;
        // later calls reuse the same widget.
        if (ui->verticalLayout_plot->count() == 0)
            ui->verticalLayout_plot->addWidget(plot);
        plot->show();
        engine.resetViewToFullSize();
    });
}
