#pragma once
// A top-level window that lists the vocabulary of the catalogue as a tree:
// eight categories (element types, node and edge result functions,
// geometry, scenario, result, gas and visualisation properties), each with
// its short names sorted without regard to case, their long names and their
// descriptions from the attribute table.  It only reads the catalogue, once,
// at construction.

#include <QString>
#include <QStringList>
#include <QWidget>

class NetMetaData;
class Ui_MetaDataTable;

class MetaDataTable : public QWidget
{
    Q_OBJECT

public:
    explicit MetaDataTable(QWidget *parent = nullptr);
    ~MetaDataTable() override;

private:
    // Long name (or description) of a short name.
    using NameFunction = QString (*)(const NetMetaData *meta, const QString &shortName);

    void fillAll();
    void fillCategory(const QString &category, QStringList shortNames, NameFunction longName,
                      NameFunction description);

    Ui_MetaDataTable *ui;
    const NetMetaData *meta; // the catalogue, not owned
};
