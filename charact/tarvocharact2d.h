#pragma once
// The top-level window that shows the characteristic of one compressor or
// drive: a tab widget whose form holds ten tabs, of which the constructor
// fills those that fit the characteristic's type letter and removes the
// others.
//
//   T  Characteristics (turbo map), Efficiency, Head, 3D Efficiency,
//      3D Head, Info, Edit
//   K  Characteristics (piston map), Info, Edit
//   P, M, E, S  Info, Edit, Drive Power, Drive Consumption, Drive Lines
//
// The window owns its characteristic record and refers to its element in
// the main model without owning it; it reads the element with lookups only.
// Before that model is refilled, detachElement() makes the window read a
// copy of the element's properties from then on; showElement() then turns
// it to the element of its name in the new model.
//
// A construction that stops (no record, an unsupported or empty type letter,
// no available data) reports why and leaves the form's ten empty tabs.
// Closing the window deletes it at the next turn of the event loop.  Every
// slot may be reached by name: one whose plot is absent does nothing, and no
// exception leaves a slot (a critical log line instead).
//
// GUI thread only; the spectrograms render on the plot library's tasks.

#include "charact/compressormap.h"
#include "model/element.h"

#include <QFont>
#include <QString>
#include <QTabWidget>

#include <map>
#include <memory>

class QLabel;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QwtPlot;
class QwtPlotGrid;
class TarvoCharactData;
class TarvoPlot2D;
class Ui_TarvoCharact2D;

class TarvoCharact2D : public QTabWidget
{
    Q_OBJECT

public:
    // Steps of the working point per time step: the elements by name per
    // step number, steps in key order.
    using TransientResults = std::map<qint32, elements>;

    // `ele` must outlive the window or be detached first; the record is
    // taken over (null is reported as a failed construction).
    TarvoCharact2D(const element &ele, const QString &dataFile, const QString &sourceTag,
                   std::unique_ptr<TarvoCharactData> charactData, QWidget *parent = nullptr);
    ~TarvoCharact2D() override;

    // Copies the element's properties and reads the copy from then on.
    void detachElement();
    // Reads `ele` (of a model just filled) from now on: its name in the
    // title, its working point and the texts drawn from it; the record stays.
    void showElement(const element &ele);
    // The same with a record read for `ele` from `dataFile`, taken over:
    // the tabs are built anew from it as at construction, in the window's
    // place and size and with its option flags.
    void showElement(const element &ele, const QString &dataFile, std::unique_ptr<TarvoCharactData> charactData);
    // Closed by the user or by the code; deleted at the next turn of the
    // event loop.
    bool isClosed() const { return m_closed; }
    const QString &dataFile() const { return m_dataFile; }
    bool isDetached() const { return m_detached; }
    // The element the window reads: the model's, or its copy once detached.
    const element &shownElement() const { return *m_element; }
    // The element's "name" as the window was built.
    const QString &elementName() const { return m_name; }

    // The source of updateWorkingPoint(int); not owned, null for none.
    void setTransientResults(const TransientResults *source) { m_transient = source; }

    // The frame of the map and drive plots: the canvas aligned to the
    // scales, an opaque white canvas and a grid with dashed major and dotted
    // minor lines on both axes.  Returns the grid, attached to the plot.
    static QwtPlotGrid *plotFrameAndGrid(QwtPlot *plot);

    // --- for inspection ----------------------------------------------------
    TarvoCharactData *charactData() const { return m_charactData.get(); }
    QwtPlot *mapPlot() const { return m_plotRpm; }
    TarvoPlot2D *effPlot() const { return m_plotEff; }
    TarvoPlot2D *hadPlot() const { return m_plotHad; }
    TarvoPlot2D *drivePowPlot() const { return m_plotDrivePow; }
    TarvoPlot2D *driveConsPlot() const { return m_plotDriveCons; }
    QwtPlot *driveLinesPlot() const { return m_plotDriveLines; }
    QwtPlot *consPerfPlot() const { return m_plotConsPerf; }
    QLabel *mapWorkPointLabel() const { return m_labelWorkPoint; }
    QLabel *driveWorkPointLabel() const { return m_labelDriveWorkPoint; }
    double workPointHad() const { return m_workPointHad; }
    double workPointQvol() const { return m_workPointQvol; }
    const QString &infoText() const { return m_infoText; }

signals:
    void destroyMe();

public slots:
    void printPlot_Rpm_auto(int width, int height, QString directory);
    void printPlot_driveChar_auto(int width, int height, QString directory);
    void updateWorkingPoint(int nStep);
    void updateWorkingPoint();
    void closeTheWidget();
    void setMyBackgroundColor_eff3D();
    void setMyBackgroundColor_Had3D();
    void printPlot_eff3D();
    void printPlot_Had3D();
    void printPlot_Rpm();
    void printPlot_driveLines();
    void set_OrigData(bool val);
    void set_RevLine(bool val);
    void set_EffMax(bool val);
    void set_InterpolLines(bool val);
    void set_EffMaxInRange(bool val);
    void set_RegConstEff(bool val);
    void set_WorkPoint(bool val);
    void set_drive_ConsPowPlot(bool val);
    void set_drive_InterpolLines(bool val);
    void set_drive_OrigData(bool val);
    void set_drive_WorkPoint(bool val);
    void save_info_triggered();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Construction step 5: the two working-point labels and the font.
    void createLabels();
    // Construction steps from the record check on; false where they stop.
    bool build();
    // The title "Characteristics <cchar> of element <name>".
    void setTitle();
    // The plots, their layouts and the labels without a tab; the record and
    // the form stay.
    void dropContent();
    void buildMapTab(bool piston);
    void buildSpectrogramTab(QWidget *page, const QString &mode, TarvoPlot2D *&plot, QVBoxLayout *&layout);
    void build3dTab(QWidget *page, QVBoxLayout *&layout, void (TarvoCharact2D::*background)(),
                    void (TarvoCharact2D::*save)());
    void buildDriveLinesTab();
    // The three variants of the Info tab and the info file's writer.
    void buildInfoTurbo();
    void buildInfoPiston();
    void buildInfoDrive();
    void writeInfoFile(const QString &fileName);
    // The Info tab's "Save Info" toolbar under the blocks; the layout to the tab.
    void finishInfoTab();

    QToolButton *addToolButton(QToolBar *toolbar, const QString &text);
    void attachZoomer(QwtPlot *plot);
    // Working-point head and flow from the element's "had" and "qvol".
    void readWorkingPoint();

    // A redraw: every item of the plot detached and deleted, then the
    // drawing; nothing for an absent plot.
    void redraw(QwtPlot *plot, void (TarvoCharact2D::*draw)());
    void redrawMap();
    void redrawDrivePlots();
    bool isPiston() const;
    bool isSteamDrive() const;

    // The drawings; each builds the whole content of its plot.
    void plotTurboMap();
    void plotPistonMap();
    void plotDriveLines();
    void plotConsPerf();

    const element *m_element;
    element m_ownElement; // the copy once detached
    bool m_detached = false;
    bool m_closed = false;
    QString m_name;
    const TransientResults *m_transient = nullptr;
    QwtPlot *m_plotRpm = nullptr;
    std::unique_ptr<Ui_TarvoCharact2D> ui;
    QString m_dataFile;
    QString m_sourceTag;
    std::unique_ptr<TarvoCharactData> m_charactData;
    double m_workPointHad = -1.0;
    double m_workPointQvol = -1.0;
    TarvoPlot2D *m_plotEff = nullptr;
    TarvoPlot2D *m_plotHad = nullptr;
    TarvoPlot2D *m_plotDrivePow = nullptr;
    TarvoPlot2D *m_plotDriveCons = nullptr;
    QwtPlot *m_plotDriveLines = nullptr;
    QwtPlot *m_plotConsPerf = nullptr;
    QLabel *m_labelDriveWorkPoint = nullptr;
    QLabel *m_labelWorkPoint = nullptr;
    // Gas parameters of the working-point texts, asked at most once.
    CompressorMap::WorkPointGas m_gas;
    QFont m_font;

    // Option flags, each named after the slot that sets it.
    bool OrigData = true;
    bool RevLine = true;
    bool InterpolLines = true;
    bool EffMax = true;
    bool EffMaxInRange = true;
    bool RegConstEff = false;
    bool WorkPoint = true;
    bool drive_InterpolLines = true;
    bool drive_OrigData = true;
    bool drive_WorkPoint = true;
    bool Labels = false;

    QString m_infoText;
    QVBoxLayout *m_layoutEff = nullptr;
    QVBoxLayout *m_layoutHad = nullptr;
    QVBoxLayout *m_layoutRpm = nullptr;
    QVBoxLayout *m_layout3dEff = nullptr;
    QVBoxLayout *m_layout3dHad = nullptr;
    QVBoxLayout *m_layoutInfo = nullptr;
    QVBoxLayout *m_layoutDrivePow = nullptr;
    QVBoxLayout *m_layoutDriveCons = nullptr;
    QVBoxLayout *m_layoutDriveLines = nullptr;

    // The title once set, kept over a language change.
    QString m_title;
};
