/*
 * Fills a tree with the catalogue's names, one top-level row per category and one child row per
 * name. The constructor runs fillAll, which hands fillCategory a list of short names and two
 * function pointers that supply the long name and description columns. The small functions at the
 * top wrap the catalogue's getters in the one signature that fillCategory calls, so element types
 * and properties share the same loop.
 */
#include "metadatatable.h"
#include "ui_metadatatable.h"

#include "model/csvproperties.h"
#include "model/netmetadata.h"

#include <QDebug>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

QString typeLongName(const NetMetaData *meta, const QString &shortName)
{
    return meta->getTypeLongName(shortName);
}

QString propLongName(const NetMetaData *meta, const QString &shortName)
{
    return meta->getPropLongName(shortName);
}

QString attributeDescription(const NetMetaData *meta, const QString &shortName)
{
    return meta->getField(shortName, CSVProperties::DESCRIPTION);
}

// Element types have no row of their own in the attribute table; a property
// of the same name must not lend them its description.
QString noDescription(const NetMetaData *, const QString &)
{
    return QString();
}

} // namespace

MetaDataTable::MetaDataTable(QWidget *parent)
    : QWidget(parent), ui(new Ui_MetaDataTable), meta(NetMetaData::instance())
{
    ui->setupUi(this);
    // Needs the tree that setupUi creates and the catalogue pointer set in the initialiser list.
    fillAll();
}

MetaDataTable::~MetaDataTable()
{
    qDebug() << "~MetaDataTable";
    delete ui;
}

void MetaDataTable::fillAll()
{
    QTreeWidget *tree = ui->treeWidget;
    tree->setColumnWidth(0, 160);
    tree->setColumnWidth(1, 180);
    tree->setColumnWidth(2, 200);
    // Drops existing rows, so another call would replace the categories instead of adding them a
    // second time.
    tree->clear();
    fillCategory(QStringLiteral("ElementTypes"), meta->getElementTypes(), typeLongName, noDescription);
    fillCategory(QStringLiteral("NodeFunctions"), meta->getNodeFunctions(), propLongName,
                 attributeDescription);
    fillCategory(QStringLiteral("EdgeFunctions"), meta->getEdgeFunctions(), propLongName,
                 attributeDescription);
    fillCategory(QStringLiteral("GeomParms"), meta->getGeomParms(), propLongName, attributeDescription);
    fillCategory(QStringLiteral("ScenParms"), meta->getScenParms(), propLongName, attributeDescription);
    fillCategory(QStringLiteral("ResultParms"), meta->getResultParms(), propLongName,
                 attributeDescription);
    fillCategory(QStringLiteral("GasParms"), meta->getGasParms(), propLongName, attributeDescription);
    fillCategory(QStringLiteral("VisParms"), meta->getVisParms(), propLongName, attributeDescription);
}

// The list is taken by value, so sorting it leaves the caller's order untouched.
void MetaDataTable::fillCategory(const QString &category, QStringList shortNames,
                                 NameFunction longName, NameFunction description)
{
    auto *top = new QTreeWidgetItem(ui->treeWidget);
    // Names equal but for case keep the catalogue's order between them.
    std::stable_sort(shortNames.begin(), shortNames.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &shortName : qAsConst(shortNames)) {
        auto *child = new QTreeWidgetItem(top);
        child->setText(0, shortName);
        child->setText(1, longName(meta, shortName));
        child->setText(2, description(meta, shortName));
    }
    // Set last because the count is read from the children just added: three names give "GasParms
    // (3)", an empty list "GasParms (0)".
    top->setText(0, category + QStringLiteral(" (%1)").arg(top->childCount()));
}
