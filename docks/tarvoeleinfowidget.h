#pragma once
// The element information dock: for the current element or sub-network it
// shows the name, the text of its label in the plot in the label's font and
// colours, and the bounds the element violates (its "CB_info" text), one per
// line.  It reads the main plot's item registry and the main view's
// sub-network records; it owns neither.

#include "model/element.h"
#include "plot/subnetupdate.h"

#include <QDockWidget>
#include <QPalette>
#include <QString>

#include <map>

class PlotItems;
class QwtText;
class Ui_TarvoEleInfoWidget;

class TarvoEleInfoWidget : public QDockWidget
{
    Q_OBJECT

public:
    // The main view's sub-network records by name (any letter case).
    using SubnetRecords = std::map<QString, SubnetRecord, CaseInsensitiveLess>;

    TarvoEleInfoWidget(PlotItems *plotItems, SubnetRecords *subnetRecords, QWidget *parent = nullptr);
    ~TarvoEleInfoWidget() override;

public slots:
    // The element's name, label and violated bounds; a null element only
    // empties label and bounds.  An element of type "sub" shows the label of
    // its sub-network record, and nothing beyond its name without one.
    void showEleLabel(const element *e);
    // The sub-network's name, label ("sub" without label marker) and its
    // bounds text; a null record only empties label and bounds.
    void showSubLabel(const SubnetRecord *sub);
    // After an opening the element or sub-network shown belongs to a
    // discarded model: names, label and bounds go back to what the dock
    // shows when it is made.
    void forgetElement();

private:
    // Both name lines in bold; an empty name leaves an empty bold part.
    void setMarkedNames(const QString &eleName, const QString &subName);
    // The name lines as built.
    void resetLabels();
    // Puts a plot label's text and font on the label widget and its colours
    // into `palette`; an empty label text changes nothing.  True when taken.
    bool takeLabelOver(const QwtText &label, QPalette &palette, bool boxSymbol = false);

    Ui_TarvoEleInfoWidget *ui;
    PlotItems *plotItems;         // not owned
    SubnetRecords *subnetRecords; // not owned
};
