#pragma once
// The dock "Layers Editor": sorts the elements of the main network into
// layers by the value of one property (the layer property, "vis.layer" by
// default; a missing or empty value is the layer "Uncategorized") and lets
// the user show and hide whole layers, put the selected elements into a
// layer, rename and delete layers, list a layer's members and select them.
//
// The values of the layer property and the hidden marks ("vis.layerhidden",
// written "true" to hide an element, removed to show it) in the elements are
// the truth; the layer map is a cache rebuilt by every counting.  Elements
// whose name holds "|" take no part in layers.  The dock changes element
// properties in memory only and never draws: it emits layerVisChanged and
// selectionChanged, and the main window redraws.
//
// GUI thread only.

#include "model/propclass.h"

#include <QDockWidget>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>

class NetData;
class QAction;
class QListWidget;
class QListWidgetItem;
class QTableWidgetItem;
class Selection;
class Ui_TarvoNetLayersEditor;
class element;

struct LayerRecord
{
    bool visible = true;
    QStringList members; // element names, in the order counted or added
    // The container each member was counted from (a NetData::EleType), one
    // per member: a member is looked up there only.
    QVector<int> kinds;
    // The position of each member in the walk of the counting that found it.
    QVector<int> positions;
};

class TarvoNetLayersEditor : public QDockWidget
{
    Q_OBJECT

public:
    // Layer names compare case-sensitively: two values differing only in
    // case are two layers.
    using LayerMap = std::map<QString, LayerRecord>;
    // Asks the user to confirm a change (a warning box with Ok and Cancel,
    // shown also in batch mode); true for Ok.
    using Confirmer = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;

    static const QString uncategorized; // "Uncategorized"

    // The model and the selection are not owned and must outlive the dock.
    TarvoNetLayersEditor(NetData *network, Selection *selection, QWidget *parent = nullptr);
    ~TarvoNetLayersEditor() override;

    // Shows `prop` in the combo box and makes it the layer property without
    // clearing the hidden marks ("" gives "vis.layer").
    void setLayerProp(QString prop);
    QString layerProp() const { return m_layerProp; }
    QListWidget *listWidget() const;
    const LayerMap &layerMap() const { return m_layers; }
    EditMode editMode() const { return m_editMode; }
    // Whether adding, deleting and renaming layers is locked now.
    bool editLocked() const;

    // Rebuilds the layer map from the model.
    void countLayers();
    // One row per layer with a name and members; empties the element list.
    void fillLayerTable();
    // Makes `prop` ("" gives "vis.layer") the layer property unless it is
    // the current one; with clearHidden every element is shown again.
    void changeLayerProp(QString prop, bool clearHidden);

    // Visibility of a layer's members that the model still holds.
    void setLayerVisible(const QString &layer, bool visible);
    static void setElementVisible(element &ele, bool visible);
    void setAllLayersVisible(bool visible);
    void invertLayerVisibility();

    // The selection becomes exactly the layer's members (mode 2).
    void selectLayerElements(const QString &layer);
    // The layer chosen or typed for the selection, "" for none.
    QString addSelectionToLayer();
    // The element joins the layer and takes its visibility (names with "|"
    // are left out).
    void assignToLayer(element &ele, const QString &layer);

    // Answers the three confirmations; by default a warning box.
    Confirmer confirmer;

signals:
    void layerVisChanged();
    void itemClicked(QString eleName);
    void itemDoubleClicked(QString eleName);
    void selectionChanged();

public slots:
    void changeEditMode(EditMode mode);

    void on_tableWidget_itemClicked(QTableWidgetItem *item);
    void on_tableWidget_cellChanged(int row, int column);
    void on_toolButtonDel_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_tableWidget_itemDoubleClicked(QTableWidgetItem *item);
    void on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_toolButtonList_clicked();
    void on_toolButtonAdd_clicked();
    void on_pushButtonReload_clicked();

private:
    bool confirm(const QString &title, const QString &text);
    // The lock of the edit mode on the buttons and the name cells.
    void applyEditLock();
    // The layer name of a table row ("" for a row without one).
    QString layerOfRow(int row) const;
    // The name cell of `row` shows `text` again, without a cellChanged.
    void restoreName(int row, const QString &text);
    void renameLayer(int row, const QString &oldName, const QString &newName);
    // The layers of the rows holding a selected cell, each once, never
    // "Uncategorized".
    QStringList selectedLayers() const;
    // The element of member `index` of `record` in the container it was
    // counted from; nullptr when the model no longer holds it there.
    element *memberElement(const LayerRecord &record, int index) const;

    Ui_TarvoNetLayersEditor *ui;
    NetData *m_network;
    Selection *m_selection;
    LayerMap m_layers;
    int m_walkSize = 0; // elements the last counting walked
    QString m_nameBeforeEdit;
    QString m_layerProp;
    EditMode m_editMode = 2;
    QAction *m_actionShowAll;
    QAction *m_actionHideAll;
    QAction *m_actionInvert;
};
