#include "tarvopropviewer.h"
#include "ui_tarvopropviewer.h"

#include "model/element.h"
#include "model/keys.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QModelIndex>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <QVariant>

namespace {

const QString groupFavorites = QStringLiteral("favorites");

// Columns 1 and 2 of a row: the value in the display unit and that unit.
struct DisplayCell
{
    QString value;
    QString unit;
    bool narrow = false; // the cell must not widen the value column
};

// The unit column names the unit the value is shown in: the convention unit
// of the key, or its default unit where the value is left as stored (a
// transient series, a text that is no number), so that a pressure in bar or
// a temperature in Kelvin is never labelled barg or Celsius.
DisplayCell displayCell(const QString &key, const QString &value)
{
    DisplayCell cell;
    const QString toUnit = conventionUnitName(key);
    if (key.startsWith(QLatin1String("vis.")) || key.endsWith(QLatin1String(".text"))) {
        cell.value = value;
        cell.unit = toUnit;
        cell.narrow = true;
        return cell;
    }
    const QString fromUnit = defaultUnitName(key);
    if (fromUnit.isEmpty()) {
        cell.value = value;
        cell.unit = toUnit;
        return cell;
    }
    if (key.contains(QLatin1String(".transient"), Qt::CaseInsensitive)) {
        cell.value = value;
        cell.unit = fromUnit;
        return cell;
    }
    const QString converted = convertValueText(value, fromUnit, toUnit, -1, -1);
    // Both unit changes of the convention shift the value, so an unchanged
    // text between different units was not converted.
    const bool kept = converted == value && fromUnit.compare(toUnit, Qt::CaseInsensitive) != 0;
    cell.value = NetMetaData::instance()->propertyFormats.formatTableValue(key, converted);
    cell.unit = kept ? fromUnit : toUnit;
    return cell;
}

} // namespace

TarvoPropViewer::TarvoPropViewer(QWidget *parent)
    : QDockWidget(parent), ui(new Ui_TarvoPropViewer)
{
    ui->setupUi(this);
    ui->treeWidget->setColumnCount(3);
    ui->treeWidget->setHeaderLabels(
        {QStringLiteral("prop"), QStringLiteral("value"), QStringLiteral("unit")});
    ui->treeWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
    ui->treeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->treeWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->treeWidget->addAction(ui->actionCopy);
}

TarvoPropViewer::~TarvoPropViewer()
{
    delete ui;
}

void TarvoPropViewer::forgetElement()
{
    if (eleName.isEmpty() && ui->treeWidget->topLevelItemCount() == 0)
        return;
    eleName.clear();
    ui->treeWidget->clear();
    setWindowTitle(QStringLiteral("Property Viewer (Hover Over Element First!)"));
}

void TarvoPropViewer::showCurrentEleContents(const element *ele)
{
    if (isHidden())
        return;
    QTreeWidget *tree = ui->treeWidget;
    if (!ele) {
        tree->clear();
        setWindowTitle(QStringLiteral("Property Viewer (Hover Over Element First!)"));
        return;
    }

    // Every element handed in carries a name and a type; the lookups do not
    // throw when one is missing all the same.
    const QString name = ele->value(keyName);
    const QString type = ele->value(keyType);
    eleName = name;
    setWindowTitle(QStringLiteral("Properties of ") + name + QStringLiteral(" of type ") + type);
    tree->clear();

    const bool isSub = type.compare(QLatin1String("sub"), Qt::CaseInsensitive) == 0;
    QStringList groupNames;
    if (!isSub)
        groupNames << groupFavorites;
    groupNames << QStringLiteral("scenario") << QStringLiteral("geometry") << QStringLiteral("results")
               << QStringLiteral("extra");
    QMap<QString, QTreeWidgetItem *> groups;
    for (const QString &groupName : groupNames) {
        auto *group = new QTreeWidgetItem(tree);
        group->setText(0, groupName);
        QFont bold = group->font(0);
        bold.setWeight(75);
        group->setFont(0, bold);
        groups.insert(groupName, group);
    }
    QTreeWidgetItem *favorites = groups.value(groupFavorites, nullptr);

    static const QRegularExpression subassembliesKey(QStringLiteral("^subassemblies$"),
                                                     QRegularExpression::CaseInsensitiveOption);
    static const QString catSuffix = QStringLiteral(".cat");
    // The header's unset size hint of the value column, an invalid size.  Set
    // on a cell it makes the cell's width -1 when the columns are fitted to
    // their contents.  It is stored as data: setSizeHint() would drop an
    // invalid size and leave the cell's text width in force.
    const QVariant invalidHint = QVariant::fromValue(tree->headerItem()->sizeHint(1));

    for (const auto &property : *ele) {
        const QString &key = property.first;
        QString groupName;
        if (isSub) {
            if (subassembliesKey.match(key).hasMatch() || isHiddenProp(key) || hasMetaSuffix(key))
                continue;
            const QString *cat = findPtr(*ele, key + catSuffix);
            groupName = cat ? *cat : QStringLiteral("extra");
        } else {
            groupName = getPropCategory(type, key);
        }
        QTreeWidgetItem *group = groups.value(groupName, nullptr);
        if (!group)
            continue; // "hidden" or a group that is not shown

        const DisplayCell cell = displayCell(key, property.second);
        auto *row = new QTreeWidgetItem(group);
        row->setText(0, key);
        row->setText(1, cell.value);
        row->setText(2, cell.unit);
        if (cell.narrow || cell.value.size() > 15)
            row->setData(1, Qt::SizeHintRole, invalidHint);

        if (favorites && isFavoriteProp(type, key)) {
            auto *copy = new QTreeWidgetItem(favorites);
            for (int c = 0; c < 3; ++c)
                copy->setText(c, row->text(c));
        }
    }

    tree->expandAll();
    for (int c = 0; c < 3; ++c)
        tree->resizeColumnToContents(c);
    // The value column shows a value of typical length (a layer or node
    // name) in full, also when no value of that length widened it.
    const int typical = tree->fontMetrics().horizontalAdvance(QStringLiteral("transmission")) + 12;
    if (tree->columnWidth(1) < typical)
        tree->setColumnWidth(1, typical);
}

void TarvoPropViewer::on_actionCopy_triggered()
{
    struct GroupText
    {
        QString text;
        int previousRow = 0;
    };
    QMap<QString, GroupText> texts; // ordered by the code units of the group names
    const QModelIndexList cells = ui->treeWidget->selectionModel()->selectedIndexes();
    for (const QModelIndex &cell : cells) {
        const QModelIndex group = cell.parent();
        if (!group.isValid())
            continue; // a group row
        GroupText &g = texts[group.sibling(group.row(), 0).data().toString()];
        if (!g.text.isEmpty())
            g.text += cell.row() == g.previousRow ? QLatin1Char('\t') : QLatin1Char('\n');
        g.previousRow = cell.row();
        g.text += cell.data().toString();
    }
    QString clip;
    for (const GroupText &g : qAsConst(texts))
        clip += g.text + QLatin1Char('\n');
    QApplication::clipboard()->setText(clip);
}
