/*
 * Groups the network's elements into layers by the value of one property and lets the user show,
 * hide, rename, delete and fill these layers. countLayers walks the network into m_layers, and
 * fillLayerTable turns m_layers into table rows. The slots go the other way: they find a layer by
 * the name shown in its row, find its members again in the network, change the layer property or
 * the hidden mark, and bring m_layers up to date. After that the table is refilled, and
 * layerVisChanged tells listeners when visibility may differ. m_layers holds member names and not
 * pointers, so it is a snapshot that needs a recount after outside changes.
 */
#include "tarvonetlayerseditor.h"
#include "ui_tarvonetlayerseditor.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/guardedentry.h"
#include "plot/selection.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// Also the fallback: an empty property passed to setLayerProp or changeLayerProp selects this one.
const QString defaultLayerProp = QStringLiteral("vis.layer");
const QString newLayerItem = QStringLiteral("<new layer>");

constexpr int allKinds = 15;
constexpr int checkColumn = 0;
constexpr int nameColumn = 1;
constexpr int countColumn = 2;

// Tells the dock which cell's editor opens, before the editor shows the
// text: an edit begun by typing replaces the text at once, so the name
// before it is taken here and not at the first click.
class NameCaptureDelegate : public QStyledItemDelegate
{
public:
    NameCaptureDelegate(std::function<void(const QModelIndex &)> opened, QObject *parent)
        : QStyledItemDelegate(parent), m_opened(std::move(opened))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The callback must run before the base class makes the editor, while the item still holds
        // its old text.
        m_opened(index);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    std::function<void(const QModelIndex &)> m_opened;
};

// The splitter sizes the list button restores; one for all layers editors
// of the process.
QList<int> &savedSplitterSizes()
{
    // Empty until the list button is first used; on_toolButtonList_clicked relies on that to
    // detect the first click.
    static QList<int> sizes;
    return sizes;
}

bool defaultConfirm(QWidget *parent, const QString &title, const QString &text)
{
    // Closing the box with Escape counts as Cancel, so only a deliberate Ok returns true.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText); // the text names layers and elements
    return box.exec() == QMessageBox::Ok;
}

} // namespace

// Serves both as the text in the table and as the key in m_layers, so the code compares names with
// it to keep this layer from being renamed, deleted or offered as a target.
const QString TarvoNetLayersEditor::uncategorized = QStringLiteral("Uncategorized");

TarvoNetLayersEditor::TarvoNetLayersEditor(NetData *network, Selection *selection, QWidget *parent)
    : QDockWidget(parent)
    , confirmer(&defaultConfirm)
    , ui(new Ui_TarvoNetLayersEditor)
    , m_network(network)
    , m_selection(selection)
    , m_layerProp(defaultLayerProp)
{
    // setupUi also connects the slots named on_<object>_<signal>, which is why they have no
    // connect call here. From this point a change to a table cell can reach
    // on_tableWidget_cellChanged.
    ui->setupUi(this);

    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 0);
    ui->splitter->setSizes({300, 100});

    QTableWidget *table = ui->tableWidget;
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(checkColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(countColumn, QHeaderView::ResizeToContents);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    table->verticalHeader()->setDefaultSectionSize(18);
    // Sets the sort column and order in the header. fillLayerTable switches sorting off and on
    // again, and the table then sorts by what the header remembers from here or from the user's
    // last click.
    table->sortByColumn(nameColumn, Qt::AscendingOrder);
    // A view does not take ownership of its delegate, so the table is given as parent and deletes
    // it. The callback notes the name only for the name column, the one renameLayer deals with.
    table->setItemDelegate(new NameCaptureDelegate(
        [this](const QModelIndex &index) {
            if (index.column() == nameColumn)
                m_nameBeforeEdit = layerOfRow(index.row());
        },
        table));

    m_actionShowAll = new QAction(QStringLiteral("show all layers"), this);
    m_actionHideAll = new QAction(QStringLiteral("hide all layers"), this);
    m_actionInvert = new QAction(QStringLiteral("invert visibility"), this);
    table->addAction(m_actionShowAll);
    table->addAction(m_actionHideAll);
    table->addAction(m_actionInvert);
    connect(m_actionShowAll, &QAction::triggered, this, [this] {
        guardedEntry("TarvoNetLayersEditor::showAll", [&] { setAllLayersVisible(true); });
    });
    connect(m_actionHideAll, &QAction::triggered, this, [this] {
        guardedEntry("TarvoNetLayersEditor::hideAll", [&] { setAllLayersVisible(false); });
    });
    connect(m_actionInvert, &QAction::triggered, this, [this] {
        guardedEntry("TarvoNetLayersEditor::invert", [&] { invertLayerVisibility(); });
    });
    // The buttons trigger the actions instead of calling the methods, so the menu entry and the
    // button share one guarded path.
    connect(ui->toolButtonShowAll, &QToolButton::clicked, m_actionShowAll, &QAction::trigger);
    connect(ui->toolButtonHideAll, &QToolButton::clicked, m_actionHideAll, &QAction::trigger);
    connect(ui->toolButtonInvert, &QToolButton::clicked, m_actionInvert, &QAction::trigger);

    // An empty property is never accepted.
    ui->comboBox->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.+$")),
                                                               ui->comboBox));
    // One choice can raise both signals connected below. The second call then finds the property
    // unchanged and returns early in changeLayerProp. The true argument makes a choice by the user
    // drop the hidden marks.
    const auto takeComboText = [this] {
        guardedEntry("TarvoNetLayersEditor::changeLayerProp",
                     [&] { changeLayerProp(ui->comboBox->currentText(), true); });
    };
    // Connected only after setupUi, so that entries the form puts into the box do not count as a
    // choice and erase hidden marks.
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, takeComboText);
    connect(ui->comboBox->lineEdit(), &QLineEdit::editingFinished, this, takeComboText);

    countLayers();
    fillLayerTable();
}

TarvoNetLayersEditor::~TarvoNetLayersEditor()
{
    delete ui;
}

QListWidget *TarvoNetLayersEditor::listWidget() const
{
    return ui->listWidget;
}

bool TarvoNetLayersEditor::confirm(const QString &title, const QString &text)
{
    // Without a confirmer the answer is no, so nothing is overwritten or erased unasked.
    return confirmer && confirmer(this, title, text);
}

// ---------------------------------------------------------------------------
// Counting and the table

void TarvoNetLayersEditor::countLayers()
{
    // Cleared before the network is checked, so without a network the old layers vanish too.
    m_layers.clear();
    m_walkSize = 0;
    if (!m_network)
        return;
    // The walk of forEachElement, container by container, so that each
    // member keeps the kind of the container it came from.
    for (const NetData::EleType kind :
         {NetData::Node, NetData::Edge, NetData::AssembledSubnet, NetData::TBox}) {
        for (elements *container : m_network->containersOf(kind)) {
            for (auto &entry : *container) {
                element &ele = entry.second;
                const QString name = ele.value(keyName);
                // Such elements belong to no layer and take no walk position; assignToLayer skips
                // them by the same test.
                if (name.contains(QLatin1Char('|')))
                    continue;
                // A missing property and an empty one are treated alike: both put the element
                // under "Uncategorized".
                const QString *value = findPtr(ele, m_layerProp);
                LayerRecord &record = m_layers[value && !value->isEmpty() ? *value : uncategorized];
                // members, kinds and positions are parallel lists: index i in each describes the
                // same member, so they must grow together.
                record.members.append(name);
                record.kinds.append(kind);
                // Positions count through all layers, not within one. If the walk meets a in layer
                // X, b in Y and c in X, then X holds positions 0 and 2, Y holds 1, and m_walkSize
                // ends at 3.
                record.positions.append(m_walkSize++);
                // The last member of the walk decides.
                record.visible = !findPtr(ele, keyVisLayerHidden);
            }
        }
    }
}

element *TarvoNetLayersEditor::memberElement(const LayerRecord &record, int index) const
{
    // Null is a normal result, since the element may have left the network after the last count;
    // callers must test for it. The stored kind is passed on because the name alone does not tell
    // which container the member came from.
    if (!m_network || index < 0 || index >= record.members.size() || index >= record.kinds.size())
        return nullptr;
    return m_network->findElement(record.members.at(index), record.kinds.at(index)).second;
}

void TarvoNetLayersEditor::fillLayerTable()
{
    QTableWidget *table = ui->tableWidget;
    {
        // Without the blocker each setItem below would raise cellChanged and run the slot for
        // check boxes and renames on a half-filled table.
        const QSignalBlocker blocker(table);
        table->clear();
        // clear() removes the header texts as well, so they are set again on every fill.
        table->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Layer"), QStringLiteral("count")});
        table->setRowCount(0);
        // With sorting on, setting the name cell could move the row at once, and the following
        // setItem calls with the same row number would then hit another layer.
        table->setSortingEnabled(false);
        int row = 0;
        for (const auto &entry : m_layers) {
            // A record can stay in m_layers without members; it gets no row.
            if (entry.first.isEmpty() || entry.second.members.isEmpty())
                continue;
            table->insertRow(row);
            auto *check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            check->setCheckState(entry.second.visible ? Qt::Checked : Qt::Unchecked);
            table->setItem(row, checkColumn, check);
            table->setItem(row, nameColumn, new QTableWidgetItem(entry.first));
            auto *count = new QTableWidgetItem;
            // Stored as a number so that the column sorts by value: 9 comes before 10, whereas as
            // text "10" would come before "9".
            count->setData(Qt::DisplayRole, entry.second.members.size());
            count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            count->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            table->setItem(row, countColumn, count);
            ++row;
        }
    }
    // Switching sorting on sorts at once, so from here on a row number says nothing about the
    // order of m_layers.
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    ui->listWidget->clear();
    // The name items are new and carry default flags, so the lock must be applied after every
    // fill.
    applyEditLock();
}

QString TarvoNetLayersEditor::layerOfRow(int row) const
{
    // The text of the name cell is the key into m_layers, the only link from a row to its layer. A
    // row without a name item gives an empty string, which fits no row that fillLayerTable makes.
    const QTableWidgetItem *item = ui->tableWidget->item(row, nameColumn);
    return item ? item->text() : QString();
}

void TarvoNetLayersEditor::restoreName(int row, const QString &text)
{
    // Putting the old text back would otherwise raise cellChanged and start another rename.
    const QSignalBlocker blocker(ui->tableWidget);
    if (QTableWidgetItem *item = ui->tableWidget->item(row, nameColumn))
        item->setText(text);
}

// ---------------------------------------------------------------------------
// The edit mode and the layer property

bool TarvoNetLayersEditor::editLocked() const
{
    const NetMetaData *meta = NetMetaData::instance();
    // A reserved key is locked in every mode. Mode 3 additionally locks each property that the
    // metadata does not name as a geometry parameter, and without metadata it locks them all.
    return (m_editMode == 3 && !(meta && meta->isGeomParm(m_layerProp))) || isReservedKey(m_layerProp);
}

void TarvoNetLayersEditor::applyEditLock()
{
    const bool locked = editLocked();
    QTableWidget *table = ui->tableWidget;
    // setFlags counts as an item change, so unblocked it would call the rename slot for each row.
    const QSignalBlocker blocker(table);
    ui->toolButtonAdd->setEnabled(!locked);
    ui->toolButtonDel->setEnabled(!locked);
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, nameColumn);
        if (!item)
            continue;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The lock covers names and the add and delete buttons only. Check boxes keep their flags,
        // so layers can still be shown and hidden while locked.
        if (!locked && item->text() != uncategorized)
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
    }
}

void TarvoNetLayersEditor::changeEditMode(EditMode mode)
{
    guardedEntry("TarvoNetLayersEditor::changeEditMode", [&] {
        m_editMode = mode;
        applyEditLock();
    });
}

void TarvoNetLayersEditor::setLayerProp(QString prop)
{
    {
        // Unblocked, the new text could reach takeComboText, which calls changeLayerProp with
        // clearHidden true and would erase the marks this call means to keep.
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->setCurrentText(prop.isEmpty() ? defaultLayerProp : prop);
    }
    changeLayerProp(prop, false);
}

void TarvoNetLayersEditor::changeLayerProp(QString prop, bool clearHidden)
{
    if (prop == m_layerProp)
        return;
    m_layerProp = prop.isEmpty() ? defaultLayerProp : prop;
    qDebug().noquote() << "layer prop changed to " + m_layerProp;
    // Must come before countLayers, which reads the marks: once they are gone, every layer under
    // the new property counts as visible. With clearHidden false the existing marks decide.
    if (clearHidden && m_network)
        m_network->forEachElement(allKinds, [](element &ele) { ele.erase(keyVisLayerHidden); });
    countLayers();
    fillLayerTable();
    emit layerVisChanged();
}

// ---------------------------------------------------------------------------
// Visibility

void TarvoNetLayersEditor::setElementVisible(element &ele, bool visible)
{
    // The presence of the key is what counts, as countLayers does not look at its value. Showing
    // an element therefore means erasing the key, not writing "false".
    if (visible)
        ele.erase(keyVisLayerHidden);
    else
        ele[keyVisLayerHidden] = QStringLiteral("true");
}

void TarvoNetLayersEditor::setLayerVisible(const QString &layer, bool visible)
{
    const auto it = m_layers.find(layer);
    if (it == m_layers.end())
        return;
    // Changes the record and its members but neither the table nor the listeners. The caller has
    // to refill where needed and emit layerVisChanged, so that a change of many layers is
    // announced once.
    it->second.visible = visible;
    const LayerRecord &record = it->second;
    for (int i = 0; i < record.members.size(); ++i) {
        if (element *ele = memberElement(record, i))
            setElementVisible(*ele, visible);
    }
}

void TarvoNetLayersEditor::setAllLayersVisible(bool visible)
{
    // Every member takes the same visibility, so the order of the visits
    // does not matter: the members are visited in the order of the counting
    // walk, where a member is mostly the element after the one found before
    // and is found without a search of its container.
    std::vector<std::pair<const LayerRecord *, int>> byWalk(size_t(m_walkSize), {nullptr, 0});
    std::vector<std::pair<const LayerRecord *, int>> others; // no place in the walk
    for (auto &entry : m_layers) {
        LayerRecord &record = entry.second;
        record.visible = visible;
        for (int i = 0; i < record.members.size(); ++i) {
            // A member without a position, with one outside the walk, or whose place is already
            // taken goes to `others`, so that it is still visited.
            const int at = record.positions.value(i, -1);
            if (at >= 0 && at < m_walkSize && !byWalk[size_t(at)].first)
                byWalk[size_t(at)] = {&record, i};
            else
                others.emplace_back(&record, i);
        }
    }
    if (m_network) {
        // The container of each kind, by its bit.
        elements *byKind[NetData::AllTypes + 1] = {};
        for (const NetData::EleType kind :
             {NetData::Node, NetData::Edge, NetData::AssembledSubnet, NetData::TBox}) {
            const std::vector<elements *> found = m_network->containersOf(kind);
            byKind[kind] = found.size() == 1 ? found.front() : nullptr;
        }
        elements *container = nullptr;
        elements::iterator next;
        for (const auto &visit : byWalk) {
            if (!visit.first)
                continue;
            const LayerRecord &record = *visit.first;
            const int i = visit.second;
            const int kind = record.kinds.value(i, NetData::NoType);
            elements *own = kind > 0 && kind <= NetData::AllTypes ? byKind[kind] : nullptr;
            if (!own)
                continue;
            const QString &name = record.members.at(i);
            elements::iterator it;
            // `next` is the element after the last one found. With a, b and c stored in a row,
            // only a needs find(); b and c match `next`. The container is compared first: it is
            // null at the start, so `next` is not read before it is set, and iterators of
            // different containers are never compared.
            if (own == container && next != own->end() && compareKeys(next->first, name) == 0)
                it = next;
            else
                it = own->find(name);
            if (it == own->end())
                continue;
            setElementVisible(it->second, visible);
            container = own;
            // Stays valid because setElementVisible changes the element's own keys and not the
            // container that holds it.
            next = std::next(it);
        }
        for (const auto &visit : others) {
            if (element *ele = memberElement(*visit.first, visit.second))
                setElementVisible(*ele, visible);
        }
    }
    fillLayerTable();
    emit layerVisChanged();
}

void TarvoNetLayersEditor::invertLayerVisibility()
{
    // setLayerVisible only alters records that exist, so m_layers can be iterated meanwhile. The
    // inverted value is worked out before the call overwrites it.
    for (auto &entry : m_layers)
        setLayerVisible(entry.first, !entry.second.visible);
    fillLayerTable();
    emit layerVisChanged();
}

// ---------------------------------------------------------------------------
// Changed cells: check boxes and names

void TarvoNetLayersEditor::on_tableWidget_cellChanged(int row, int column)
{
    guardedEntry("TarvoNetLayersEditor::on_tableWidget_cellChanged", [&] {
        QTableWidget *table = ui->tableWidget;
        if (QTableWidgetItem *changed = table->item(row, column)) {
            // Selecting the cell matters for a name that was emptied: renameLayer then calls the
            // delete slot, which works on the selected rows.
            const QSignalBlocker blocker(table);
            changed->setSelected(true);
        }
        if (column == checkColumn) {
            const QTableWidgetItem *check = table->item(row, checkColumn);
            const QString name = layerOfRow(row);
            const auto it = m_layers.find(name);
            if (!check || it == m_layers.end())
                return;
            const bool on = check->checkState() == Qt::Checked;
            // The record already agrees with the box, so the members need no visit and listeners
            // no signal.
            if (it->second.visible == on)
                return;
            const auto busy = waitCursor();
            setLayerVisible(name, on);
            emit layerVisChanged();
        } else if (column == nameColumn) {
            // The cell already holds the new text here; the old name survives only in
            // m_nameBeforeEdit, taken when the editor opened.
            renameLayer(row, m_nameBeforeEdit, layerOfRow(row));
        }
    });
}

void TarvoNetLayersEditor::renameLayer(int row, const QString &oldName, const QString &newName)
{
    if (newName == oldName)
        return;
    // Clearing the name means deleting the layer. The old name has to be back in the cell first,
    // because the delete slot reads the layer names from the table. It asks its own question, and
    // a refusal leaves the old name standing.
    if (newName.isEmpty() || newName == uncategorized) {
        restoreName(row, oldName);
        on_toolButtonDel_clicked();
        return;
    }
    const auto oldIt = m_layers.find(oldName);
    if (oldIt == m_layers.end() || oldName == uncategorized) {
        // No layer of that name to rename: the cell shows it again.
        restoreName(row, oldName);
        return;
    }
    const QString text = QStringLiteral("This will set the \"") + m_layerProp + QStringLiteral("\" property to \"")
                         + newName
                         + QStringLiteral("\" for all elements in this Layer. Existing values will be "
                                          "overwritten. Continue?");
    if (!confirm(QStringLiteral("Rename Layer"), text)) {
        restoreName(row, oldName);
        return;
    }

    const auto newIt = m_layers.find(newName);
    // Marks need rewriting only when an existing target differs in visibility. Renaming a visible
    // "A" to an existing hidden "B" hides the members of A; with equal visibility, or a new name,
    // their marks are already right.
    const bool sync = newIt != m_layers.end() && newIt->second.visible != oldIt->second.visible;
    // A new name keeps the old record's visibility, so the table and the
    // hidden marks of the members agree.
    const bool visible = newIt != m_layers.end() ? newIt->second.visible : oldIt->second.visible;
    const LayerRecord old = oldIt->second;
    for (int i = 0; i < old.members.size(); ++i) {
        element *ele = memberElement(old, i);
        if (!ele)
            continue;
        (*ele)[m_layerProp] = newName;
        if (sync)
            setElementVisible(*ele, visible);
    }
    // Creates an empty record when the name is new, so that renaming and merging share the code
    // below.
    LayerRecord &target = m_layers[newName];
    target.visible = visible;
    // The target's members, then the old ones, each name once (the first
    // of equal names stays, with its kind).
    LayerRecord joined;
    // Joining target members n1, n2 with old members n2, n3 gives n1, n2, n3, and the table shows
    // 3.
    QSet<QString> seen;
    for (const LayerRecord *from : {static_cast<const LayerRecord *>(&target), &old}) {
        for (int i = 0; i < from->members.size(); ++i) {
            const QString &name = from->members.at(i);
            if (seen.contains(name))
                continue;
            seen.insert(name);
            joined.members.append(name);
            joined.kinds.append(from->kinds.value(i, NetData::NoType));
            joined.positions.append(from->positions.value(i, -1));
        }
    }
    // The lists are copied one by one because assigning `joined` as a whole would overwrite the
    // visibility set above.
    target.members = joined.members;
    target.kinds = joined.kinds;
    target.positions = joined.positions;
    m_layers.erase(oldName);
    // The accepted name becomes the base of the next comparison, so a further change signal with
    // the same text does nothing.
    m_nameBeforeEdit = newName;
    fillLayerTable();
    if (sync)
        emit layerVisChanged();
}

// ---------------------------------------------------------------------------
// Deleting and adding

QStringList TarvoNetLayersEditor::selectedLayers() const
{
    QStringList layers;
    // selectedItems returns cells, not rows: a fully selected row yields three items, and the set
    // reduces them to one.
    QSet<int> rows;
    const QList<QTableWidgetItem *> items = ui->tableWidget->selectedItems();
    for (const QTableWidgetItem *item : items)
        rows.insert(item->row());
    for (int row : qAsConst(rows)) {
        const QString layer = layerOfRow(row);
        // "Uncategorized" is where the members of deleted layers go; it is
        // never deleted itself.
        if (layer.isEmpty() || layer == uncategorized || layers.contains(layer))
            continue;
        layers.append(layer);
    }
    // The set has no fixed order; sorting makes the layers go in the same order each time.
    layers.sort();
    return layers;
}

void TarvoNetLayersEditor::on_toolButtonDel_clicked()
{
    guardedEntry("TarvoNetLayersEditor::on_toolButtonDel_clicked", [&] {
        // Checked here as well as on the button, since renameLayer calls this slot directly.
        if (editLocked())
            return;
        const QStringList layers = selectedLayers();
        if (layers.isEmpty())
            return;
        const QString text = QStringLiteral("This will erase the \"") + m_layerProp
                             + QStringLiteral("\" property from all elements in the selected layers. Continue?");
        if (!confirm(QStringLiteral("Delete Layers"), text))
            return;
        for (const QString &layer : layers) {
            const auto it = m_layers.find(layer);
            if (it == m_layers.end())
                continue;
            // A copy, because the record itself is erased once its members have moved.
            const LayerRecord deleted = it->second;
            LayerRecord &rest = m_layers[uncategorized];
            for (int i = 0; i < deleted.members.size(); ++i) {
                element *ele = memberElement(deleted, i);
                if (!ele)
                    continue;
                ele->erase(m_layerProp);
                rest.members.append(deleted.members.at(i));
                rest.kinds.append(deleted.kinds.value(i, NetData::NoType));
                // The moved members land at the end of the list, but their walk positions come
                // along, so setAllLayersVisible still visits them in container order.
                rest.positions.append(deleted.positions.value(i, -1));
                // Members take the visibility of the layer they join: hidden ones appear again if
                // "Uncategorized" is visible.
                setElementVisible(*ele, rest.visible);
            }
            m_layers.erase(layer);
        }
        fillLayerTable();
        emit layerVisChanged();
    });
}

QString TarvoNetLayersEditor::addSelectionToLayer()
{
    // This method only asks and changes nothing. It returns the layer name, or an empty string
    // when the user gives up, which the caller takes as the end of the operation.
    QStringList items{newLayerItem};
    for (const auto &entry : m_layers) {
        if (entry.first != uncategorized)
            items.append(entry.first);
    }
    const QString chosen = TarvoMsg::getItem(nullptr, QStringLiteral("Choose layer"),
                                             QStringLiteral("add selected elements to layer:"), items, QString());
    if (chosen.isEmpty() || chosen != newLayerItem)
        return chosen;
    for (;;) {
        // Trimmed before the tests, so " roads " becomes "roads" and an entry of blanks alone ends
        // the dialog like an empty one.
        const QString name = TarvoMsg::getText(nullptr, QStringLiteral("Enter name of layer"),
                                               QStringLiteral("name of layer:"), QString(), QString())
                                 .trimmed();
        if (name.isEmpty())
            return QString();
        if (isInvalidName(name)) {
            TarvoMsg::info(QStringLiteral("layer name contains forbidden characters! Try again!"));
            continue;
        }
        if (name == uncategorized) {
            TarvoMsg::info(QStringLiteral("layer name not allowed"));
            continue;
        }
        // Declining an existing name ends the whole operation instead of asking for another name.
        if (m_layers.count(name))
            return TarvoMsg::askYesNo(nullptr, QStringLiteral("layer already exists! Use?")) ? name : QString();
        return name;
    }
}

void TarvoNetLayersEditor::assignToLayer(element &ele, const QString &layer)
{
    if (ele.value(keyName).contains(QLatin1Char('|')))
        return;
    ele[m_layerProp] = layer;
    // The element follows its new layer, so adding to a hidden layer hides it. For a new name the
    // lookup creates the record; the member lists are left alone, since the caller recounts.
    setElementVisible(ele, m_layers[layer].visible);
}

void TarvoNetLayersEditor::on_toolButtonAdd_clicked()
{
    guardedEntry("TarvoNetLayersEditor::on_toolButtonAdd_clicked", [&] {
        if (!m_selection || editLocked())
            return;
        Selection &sel = *m_selection;
        if (sel.selectedNodes.empty() && sel.selectedEdges.empty() && sel.selectedBoxes.empty()
            && sel.selectedSubnets.empty()) {
            TarvoMsg::info(QStringLiteral("select elements to add."));
            return;
        }
        const QString layer = addSelectionToLayer();
        if (layer.isEmpty())
            return;
        const QString text = QStringLiteral("This will set the \"") + m_layerProp
                             + QStringLiteral("\" property to \"") + layer
                             + QStringLiteral("\" for all selected elements. Existing values will be "
                                              "overwritten. Continue?");
        if (!confirm(QStringLiteral("Add Layer"), text))
            return;
        // The selection holds iterators into the network's containers, hence the double `second`;
        // they must still be valid here. Sub-networks are held by name and looked up below.
        for (const auto &entry : sel.selectedNodes)
            assignToLayer(entry.second->second, layer);
        for (const auto &entry : sel.selectedEdges)
            assignToLayer(entry.second->second, layer);
        for (const auto &entry : sel.selectedBoxes)
            assignToLayer(entry.second->second, layer);
        if (m_network) {
            for (const QString &name : sel.selectedSubnets) {
                if (element *ele = findPtr(m_network->assembledSubnets, name))
                    assignToLayer(*ele, layer);
            }
        }
        // A recount is needed because the elements have also left their former layers, whose
        // records were not touched.
        countLayers();
        fillLayerTable();
        const auto it = m_layers.find(layer);
        if (it != m_layers.end() && !it->second.visible)
            emit layerVisChanged();
    });
}

void TarvoNetLayersEditor::on_pushButtonReload_clicked()
{
    guardedEntry("TarvoNetLayersEditor::on_pushButtonReload_clicked", [&] {
        // Picks up changes made to the network elsewhere. No marks are altered, so no signal is
        // sent.
        countLayers();
        fillLayerTable();
    });
}

// ---------------------------------------------------------------------------
// Clicks and the element list

void TarvoNetLayersEditor::selectLayerElements(const QString &layer)
{
    if (!m_selection || !m_network)
        return;
    Selection &sel = *m_selection;
    sel.mode = Selection::Rectangle;
    // The layer replaces the previous selection and is not added to it.
    sel.clear();
    sel.resetCursor();
    const auto it = m_layers.find(layer);
    if (it != m_layers.end()) {
        NetData &net = *m_network;
        for (const QString &member : qAsConst(it->second.members)) {
            // Nodes, edges, boxes and sub-networks are tried in this order, and the first hit
            // settles the name.
            auto node = net.nodes.find(member);
            if (node != net.nodes.end()) {
                // Stores an iterator, so the selection must not be used after the element is
                // removed from its container.
                sel.selectedNodes.insert_or_assign(node->first, node);
                continue;
            }
            auto edge = net.edges.find(member);
            if (edge != net.edges.end()) {
                sel.selectedEdges.insert_or_assign(edge->first, edge);
                continue;
            }
            auto box = net.tBoxes.find(member);
            if (box != net.tBoxes.end()) {
                sel.selectedBoxes.insert_or_assign(box->first, box);
                continue;
            }
            if (findPtr(net.assembledSubnets, member))
                sel.selectedSubnets.insert(member);
        }
    }
    // Sent even when the layer is unknown, because the old selection has been emptied by then.
    emit selectionChanged();
}

void TarvoNetLayersEditor::on_tableWidget_itemClicked(QTableWidgetItem *item)
{
    guardedEntry("TarvoNetLayersEditor::on_tableWidget_itemClicked", [&] {
        if (!item)
            return;
        const QString layer = layerOfRow(item->row());
        m_nameBeforeEdit = layer;
        ui->listWidget->clear();
        const auto it = m_layers.find(layer);
        if (it != m_layers.end())
            ui->listWidget->addItems(it->second.members);
        // A click on any cell lists the members; only the count column also replaces the selection
        // in the plot.
        if (item->column() == countColumn)
            selectLayerElements(layer);
    });
}

void TarvoNetLayersEditor::on_tableWidget_itemDoubleClicked(QTableWidgetItem *item)
{
    if (item)
        m_nameBeforeEdit = layerOfRow(item->row());
}

void TarvoNetLayersEditor::on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous);
    // `current` is null when the list has no current item any more.
    if (current)
        emit itemClicked(current->text());
}

void TarvoNetLayersEditor::on_listWidget_itemDoubleClicked(QListWidgetItem *item)
{
    if (item)
        emit itemDoubleClicked(item->text());
}

void TarvoNetLayersEditor::on_toolButtonList_clicked()
{
    QList<int> &saved = savedSplitterSizes();
    const QList<int> sizes = ui->splitter->sizes();
    if (saved.isEmpty())
        saved = sizes;
    // A width of 0 means the list is folded away. From sizes 300 and 100 a click stores both and
    // folds the list; the next click finds 0 and restores 300 and 100.
    if (sizes.value(1) != 0) {
        saved = sizes;
        // The splitter keeps its total width, so the first pane takes all of it and not just 100
        // pixels.
        ui->splitter->setSizes({100, 0});
    } else {
        ui->splitter->setSizes(saved);
    }
}
