/*
 * Builds, redraws and replaces the content of a tabbed window for one compressor or drive record.
 * Construction sets up the form, the working point and the labels, then build() picks a tab set by
 * the first letter of the record's type and fills it through the tab builders. Afterwards control
 * comes in through slots: an option slot stores its flag and runs redraw(), which empties a plot
 * and calls the drawing member that fills it again. The flags, the working point and the element
 * pointer are the state shared between them, so they must be set before a redraw. Plots read the
 * record, so teardown and rebuilding delete the plots first.
 */
#include "tarvocharact2d.h"

#include "ui_tarvocharact2d.h"

#include "charact/myzoomer.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvoplot2d.h"
#include "plot/guardedentry.h"
#include "plot/plotlibrary.h"
#include "services/tarvomsg.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_panner.h>

#include <iterator>
#include <utility>

namespace {

const char kNoWorkPointText[] = "Working point information currently not available!";

// An empty type gives a null QChar, which equals none of the letters tested, so callers need no
// check of their own. Case is ignored, blanks are not: "turbo" gives 'T', " T" gives a blank.
QChar letterOf(const QString &type)
{
    return type.isEmpty() ? QChar() : type.at(0).toUpper();
}

// A tool button that switches, in the given state, without sending a signal.
QToolButton *toggle(QToolButton *button, bool checked)
{
    // Must come first: Qt ignores setChecked(true) on a button that is not checkable.
    button->setCheckable(true);
    // The callers connect to the button only after it is returned, so this change of state reaches
    // no slot and triggers no redraw.
    button->setChecked(checked);
    return button;
}

} // namespace

// Everything build() reads has to be in place before it runs: the form's pages, the record, the
// two labels with the font, and the name for the title. Only build() runs inside guardedEntry. Its
// result is not used, since it has already reported why it stopped.
TarvoCharact2D::TarvoCharact2D(const element &ele, const QString &dataFile, const QString &sourceTag,
                               std::unique_ptr<TarvoCharactData> charactData, QWidget *parent)
    : QTabWidget(parent), m_element(&ele), ui(new Ui_TarvoCharact2D)
{
    // Titles and legends quote the element's name and values: never markup;
    // dashed lines keep their dashes on every device.
    setUpPlotLibrary();
    // 1. The form: ten tabs, the last one current.
    ui->setupUi(this);

    // 2. The option flags hold their defaults.  3., 4.
    readWorkingPoint();
    m_dataFile = dataFile;
    m_sourceTag = sourceTag;
    m_charactData = std::move(charactData);

    // 5.
    createLabels();

    m_name = m_element->value(QStringLiteral("name"));
    guardedEntry("TarvoCharact2D::TarvoCharact2D", [this] { build(); });
}

void TarvoCharact2D::createLabels()
{
    // The working-point labels get a parent when their tab is laid out.
    // They quote the element's values: plain text.
    m_labelDriveWorkPoint = new QLabel();
    m_labelDriveWorkPoint->setTextFormat(Qt::PlainText);
    m_labelDriveWorkPoint->setWordWrap(true);
    m_labelWorkPoint = new QLabel();
    m_labelWorkPoint->setTextFormat(Qt::PlainText);
    m_labelWorkPoint->setWordWrap(true);
    // The labels' font at 11 points is also the font of every tool button, so this function has to
    // run before a tab is built.
    m_font = m_labelWorkPoint->font();
    m_font.setPointSize(11);
    m_labelDriveWorkPoint->setFont(m_font);
    m_labelWorkPoint->setFont(m_font);
}

void TarvoCharact2D::setTitle()
{
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the first text is
    // shown as it is and not replaced by the name. The record must exist here.
    m_title = QStringLiteral("Characteristics %1 of element %2").arg(m_charactData->cchar, m_name);
    setWindowTitle(m_title);
}

// Stops at the first check that fails, after telling the user, and leaves the pages as the form
// made them. The title is set before the type is tested, so a window of an unsupported type still
// names its element, while one without a record keeps the form's title.
bool TarvoCharact2D::build()
{
    // 6.
    if (!m_charactData) {
        TarvoMsg::message(TarvoMsg::MsgCritical, QStringLiteral("Could not create characteristic data!"));
        return false;
    }
    const TarvoCharactData &d = *m_charactData;

    // 7.
    setTitle();

    // 8.
    const QChar letter = letterOf(d.compType);
    // Only the first letter decides: "K2" is a piston, "motor" a drive through its 'M'. At most
    // one of the three flags is true, and past the next check exactly one is.
    const bool turbo = letter == QLatin1Char('T');
    const bool piston = letter == QLatin1Char('K');
    const bool drive = letter == QLatin1Char('P') || letter == QLatin1Char('M') || letter == QLatin1Char('E')
        || letter == QLatin1Char('S');
    if (!turbo && !piston && !drive) {
        // A type of blanks only counts as empty here, although its letter is a blank, so the user
        // is not shown a message quoting nothing.
        if (d.compType.trimmed().isEmpty())
            TarvoMsg::info(QStringLiteral("Visualization for this element is not possible!"));
        else
            TarvoMsg::info(QStringLiteral("Sorry, but visualization of type %1 not supported yet!").arg(d.compType));
        return false;
    }

    // 9.
    const QString notAvailable = d.reason.isEmpty()
        ? QStringLiteral("Characteristic data are not available!")
        : QStringLiteral("Characteristic data are not available!\n") + d.reason;
    if (!d.compAvailable && !d.driveAvailable) {
        TarvoMsg::message(TarvoMsg::MsgCritical, notAvailable);
        return false;
    }

    // 10. The tab set of the letter, if its data are there.
    if (drive ? !d.driveAvailable : !d.compAvailable) {
        // Reached when the record holds the other kind of data: a 'T' record with driveAvailable
        // set but compAvailable not set passes the check before and stops here, ahead of any tab
        // being built.
        TarvoMsg::message(TarvoMsg::MsgCritical, notAvailable);
        return false;
    }
    // Tabs are disabled and removed through their pages, highest index first.
    auto disable = [this](QWidget *page) { setTabEnabled(indexOf(page), false); };
    // removeTab() takes a page out of the tabs without deleting it. The form's pointer to it stays
    // valid, and the page stays owned by the window until showElement() or the window's own
    // destruction deletes it. Looking the index up for each page keeps this right while the
    // indices shift.
    auto remove = [this](std::initializer_list<QWidget *> pages) {
        for (QWidget *page : pages)
            removeTab(indexOf(page));
    };
    if (turbo) {
        buildMapTab(false);
        buildSpectrogramTab(ui->tabShowEff, QStringLiteral("eff"), m_plotEff, m_layoutEff);
        buildSpectrogramTab(ui->tabShowHad, QStringLiteral("Had"), m_plotHad, m_layoutHad);
        // These two tabs get a toolbar only and are disabled below, so their buttons cannot be
        // reached by the user.
        build3dTab(ui->tab3dEff, m_layout3dEff, &TarvoCharact2D::setMyBackgroundColor_eff3D,
                   &TarvoCharact2D::printPlot_eff3D);
        build3dTab(ui->tab3dHad, m_layout3dHad, &TarvoCharact2D::setMyBackgroundColor_Had3D,
                   &TarvoCharact2D::printPlot_Had3D);
        buildInfoTurbo();
        disable(ui->tab3dEff);
        disable(ui->tab3dHad);
        disable(ui->tabEdit);
        remove({ui->tabDriveLines, ui->tabDriveCons, ui->tabDrivePow});
        // The form starts on its last tab, so the tab to open with is chosen explicitly.
        setCurrentWidget(ui->tabShowRpm);
    } else if (piston) {
        buildMapTab(true);
        buildInfoPiston();
        disable(ui->tabEdit);
        remove({ui->tabDriveLines, ui->tabDriveCons, ui->tabDrivePow, ui->tab3dHad, ui->tab3dEff,
                ui->tabShowHad, ui->tabShowEff});
        setCurrentWidget(ui->tabShowRpm);
    } else {
        // The drive tabs are complete before any of them is disabled, because the range test below
        // asks the finished spectrogram plots.
        buildInfoDrive();
        buildSpectrogramTab(ui->tabDrivePow, QStringLiteral("drivePow"), m_plotDrivePow, m_layoutDrivePow);
        buildSpectrogramTab(ui->tabDriveCons, QStringLiteral("driveCons"), m_plotDriveCons, m_layoutDriveCons);
        buildDriveLinesTab();
        setCurrentWidget(ui->tabDriveLines);
        disable(ui->tabEdit);
        // A spectrogram whose raster covers no area (an S drive has no speed
        // range) would be an empty plot with a made-up axis.
        for (auto [page, plot] : {std::pair<QWidget *, TarvoPlot2D *>{ui->tabDrivePow, m_plotDrivePow},
                                  std::pair<QWidget *, TarvoPlot2D *>{ui->tabDriveCons, m_plotDriveCons}}) {
            // The page is disabled and kept, not removed, so that its tooltip can tell the user
            // why there is nothing to see.
            if (plot && !plot->hasDataRange()) {
                disable(page);
                setTabToolTip(indexOf(page), QStringLiteral("Nothing to show: the characteristic of this drive "
                                                            "does not depend on speed and temperature"));
            }
        }
        remove({ui->tab3dHad, ui->tab3dEff, ui->tabShowHad, ui->tabShowEff, ui->tabShowRpm});
    }
    return true;
}

TarvoCharact2D::~TarvoCharact2D()
{
    TarvoMsg::debug(QStringLiteral("deleting TarvoCharact2D object ") + m_name + QStringLiteral(" ..."));
    // The plots go first: they read the record, which goes last.
    dropContent();
    // Frees only the form's struct of pointers. The pages themselves are children of the window
    // and go with the QTabWidget base.
    ui.reset();
    m_charactData.reset();
}

void TarvoCharact2D::dropContent()
{
    // Works on references to the members, so both pointers are null afterwards and a second call,
    // or a redraw of that plot, does nothing. The plot leaves its layout before it is deleted, and
    // deleting the layout does not delete the other widgets it managed. Those still belong to
    // their page.
    auto drop = [](auto *&plot, QVBoxLayout *&layout) {
        if (!plot)
            return;
        if (layout)
            layout->removeWidget(plot);
        delete plot;
        plot = nullptr;
        delete layout;
        layout = nullptr;
    };
    drop(m_plotEff, m_layoutEff);
    drop(m_plotHad, m_layoutHad);
    drop(m_plotRpm, m_layoutRpm);
    drop(m_plotDriveCons, m_layoutDriveCons);
    drop(m_plotDrivePow, m_layoutDrivePow);
    // These two plots share one layout, so the helper above does not fit: it would delete the
    // layout together with the first plot. An S drive has only the second plot, hence the null
    // check in the loop.
    if (m_plotConsPerf || m_plotDriveLines) {
        for (QwtPlot **plot : {&m_plotConsPerf, &m_plotDriveLines}) {
            if (!*plot)
                continue;
            if (m_layoutDriveLines)
                m_layoutDriveLines->removeWidget(*plot);
            delete *plot;
            *plot = nullptr;
        }
        delete m_layoutDriveLines;
        m_layoutDriveLines = nullptr;
    }
    // Unlike the plot pointers, the label pointers keep their old values after this function, so a
    // caller that goes on using the window must reset them, as showElement() does.
    delete m_layoutInfo;
    m_layoutInfo = nullptr;
    // Labels that never reached a tab have no parent to delete them.
    for (QLabel *label : {m_labelWorkPoint, m_labelDriveWorkPoint})
        if (label && !label->parent())
            delete label;
}

void TarvoCharact2D::detachElement()
{
    if (m_detached)
        return;
    // The copy is taken before the pointer is turned to it. A second call returns above, since the
    // pointer already refers to the copy and the model's element may be gone.
    m_ownElement = *m_element;
    m_element = &m_ownElement;
    m_detached = true;
}

void TarvoCharact2D::showElement(const element &ele)
{
    guardedEntry("TarvoCharact2D::showElement", [&] {
        // The pointer is turned to the new element before the copy is emptied, so it never refers
        // to an emptied copy. `ele` must therefore not be the window's own copy, which is what
        // shownElement() returns while detached.
        m_element = &ele;
        m_detached = false;
        m_ownElement = element();
        m_name = ele.value(QStringLiteral("name"));
        // A window whose construction stopped keeps the form's title.
        if (!m_title.isEmpty() && m_charactData)
            setTitle();
        // Needed for windows without a map plot: updateWorkingPoint() reads head and flow again
        // only when there is one.
        readWorkingPoint();
        updateWorkingPoint();
    });
}

void TarvoCharact2D::showElement(const element &ele, const QString &dataFile,
                                 std::unique_ptr<TarvoCharactData> charactData)
{
    guardedEntry("TarvoCharact2D::showElement", [&] {
        // The content goes with the form's pages (toolbars, info labels),
        // then the record the plots read.
        const QSize size = this->size();
        // Has to run while the old record is still held, because the plots read it. It also
        // deletes the label that never got a parent, and the other one goes with its page below.
        dropContent();
        // All ten pages are deleted through the form's pointers, since those taken out of the tabs
        // by build() are no longer found by index. The toolbars go too: setLayout() made them
        // children of their page.
        for (QWidget *page : {ui->tabShowRpm, ui->tabShowEff, ui->tabShowHad, ui->tab3dEff, ui->tab3dHad,
                              ui->tabInfo, ui->tabEdit, ui->tabDrivePow, ui->tabDriveCons, ui->tabDriveLines})
            delete page;
        clear();
        // The objects behind these pointers were deleted with the pages or by dropContent().
        // Nulling them keeps the later steps off freed memory if building stops early.
        m_labelWorkPoint = nullptr;
        m_labelDriveWorkPoint = nullptr;
        m_layout3dEff = nullptr;
        m_layout3dHad = nullptr;
        m_infoText.clear();
        // An empty title tells changeEvent() to leave the form's title alone, which is right if
        // build() stops before it sets a new one.
        m_title.clear();
        // Destroys the old record, which is possible only now that no plot is left to read it.
        m_charactData = std::move(charactData);
        m_dataFile = dataFile;
        m_element = &ele;
        m_detached = false;
        m_ownElement = element();

        // Construction again, from the form on, in the window's own size.
        ui = std::make_unique<Ui_TarvoCharact2D>();
        // Creates ten fresh pages and gives the window the form's size, hence the resize() that
        // follows.
        ui->setupUi(this);
        resize(size);
        readWorkingPoint();
        createLabels();
        m_name = ele.value(QStringLiteral("name"));
        // Option flags are not reset on this path, so buttons that start from a flag come back as
        // the user left them.
        build();
    });
}

QwtPlotGrid *TarvoCharact2D::plotFrameAndGrid(QwtPlot *plot)
{
    plot->plotLayout()->setAlignCanvasToScales(true);
    plot->setCanvasBackground(QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    auto *grid = new QwtPlotGrid();
    grid->enableX(true);
    grid->enableY(true);
    grid->enableXMin(true);
    grid->enableYMin(true);
    // Width 0 is a cosmetic pen in Qt: one pixel wide whatever the scaling.
    grid->setMajorPen(QPen(QColor(192, 192, 192), 0, Qt::DashLine));
    grid->setMinorPen(QPen(QColor(211, 211, 211), 0, Qt::DotLine));
    // The plot owns the grid from here on. redraw() deletes it with all other items, so the
    // returned pointer holds only until the next redraw and each drawing needs a new grid.
    grid->attach(plot);
    return grid;
}

// --- construction ------------------------------------------------------------

void TarvoCharact2D::buildMapTab(bool piston)
{
    // The window is only a temporary parent: setLayout() at the end moves the plot, the label and
    // the toolbars to the page.
    m_plotRpm = new QwtPlot(this);
    // Set before the drawing, so that a text the drawing writes into the label is not overwritten.
    m_labelWorkPoint->setText(QString::fromLatin1(kNoWorkPointText));
    redrawMap();
    // Comes after the first drawing because the zoomer takes the plot's current scales as its
    // base.
    attachZoomer(m_plotRpm);

    m_layoutRpm = new QVBoxLayout();
    m_layoutRpm->addWidget(m_plotRpm);
    m_layoutRpm->addWidget(m_labelWorkPoint);
    auto *bar = new QToolBar(this);
    if (piston) {
        connect(toggle(addToolButton(bar, QStringLiteral("Working Point")), true), &QToolButton::toggled, this,
                &TarvoCharact2D::set_WorkPoint);
        connect(addToolButton(bar, QStringLiteral("Save Plot")), &QToolButton::clicked, this,
                &TarvoCharact2D::printPlot_Rpm);
        m_layoutRpm->addWidget(bar);
    } else {
        // Each button of these two toolbars takes its starting state from the flag its slot sets,
        // so the toolbar agrees with the map just drawn, also after showElement() has built the
        // tabs again.
        connect(toggle(addToolButton(bar, QStringLiteral("Orig. Data")), OrigData), &QToolButton::toggled, this,
                &TarvoCharact2D::set_OrigData);
        connect(toggle(addToolButton(bar, QStringLiteral("Interpol. Lines")), InterpolLines), &QToolButton::toggled,
                this, &TarvoCharact2D::set_InterpolLines);
        // The button's text and the flag's name differ: "Surge Line" switches RevLine.
        connect(toggle(addToolButton(bar, QStringLiteral("Surge Line")), RevLine), &QToolButton::toggled, this,
                &TarvoCharact2D::set_RevLine);
        connect(toggle(addToolButton(bar, QStringLiteral("Working Point")), WorkPoint), &QToolButton::toggled, this,
                &TarvoCharact2D::set_WorkPoint);
        connect(toggle(addToolButton(bar, QStringLiteral("Labels")), Labels), &QToolButton::clicked, this,
                [this](bool checked) {
                    // Passing WorkPoint back to its own slot leaves that flag unchanged and serves
                    // only to redraw the map with the new Labels value.
                    Labels = checked;
                    set_WorkPoint(WorkPoint);
                });
        connect(toggle(addToolButton(bar, QStringLiteral("Max. Eff. in Range")), EffMaxInRange),
                &QToolButton::toggled, this, &TarvoCharact2D::set_EffMaxInRange);
        auto *bar2 = new QToolBar(this);
        connect(toggle(addToolButton(bar2, QStringLiteral("Max. Eff. Overall")), EffMax), &QToolButton::toggled, this,
                &TarvoCharact2D::set_EffMax);
        connect(toggle(addToolButton(bar2, QStringLiteral("Regions of Const. Eff.")), RegConstEff),
                &QToolButton::toggled, this, &TarvoCharact2D::set_RegConstEff);
        connect(addToolButton(bar2, QStringLiteral("Save Plot")), &QToolButton::clicked, this,
                &TarvoCharact2D::printPlot_Rpm);
        m_layoutRpm->addWidget(bar);
        m_layoutRpm->addWidget(bar2);
    }
    ui->tabShowRpm->setLayout(m_layoutRpm);
}

void TarvoCharact2D::buildSpectrogramTab(QWidget *page, const QString &mode, TarvoPlot2D *&plot,
                                         QVBoxLayout *&layout)
{
    // The plot gets a plain pointer to the record, which the window keeps owning. build() has made
    // sure that it is not null.
    plot = new TarvoPlot2D(*m_element, m_charactData.get(), mode, this);
    layout = new QVBoxLayout();
    layout->addWidget(plot);
    auto *bar = new QToolBar(this);
    // Starts switched off on purpose: the setChecked(true) at the end is then a real change, sends
    // toggled() and so makes the plot show its image.
    QToolButton *image = toggle(addToolButton(bar, QStringLiteral("Spectrogram")), false);
    connect(image, &QToolButton::toggled, plot, &TarvoPlot2D::showSpectrogram);
    QToolButton *contour = toggle(addToolButton(bar, QStringLiteral("Contour")), false);
    connect(contour, &QToolButton::toggled, plot, &TarvoPlot2D::showContour);
    connect(addToolButton(bar, QStringLiteral("Save Plot")), &QToolButton::clicked, plot, &TarvoPlot2D::printPlot);
    layout->addWidget(bar);
    page->setLayout(layout);
    image->setChecked(true); // the plot shows its image
    // The button is already off, so this sends no signal and the contour stays as the plot set it
    // up.
    contour->setChecked(false);
}

// The two handlers come as member pointers, so one function serves both 3D tabs. The layout is not
// touched by dropContent(); it belongs to the page and is deleted with it.
void TarvoCharact2D::build3dTab(QWidget *page, QVBoxLayout *&layout, void (TarvoCharact2D::*background)(),
                                void (TarvoCharact2D::*save)())
{
    layout = new QVBoxLayout();
    auto *bar = new QToolBar(this);
    connect(addToolButton(bar, QStringLiteral("Background Color")), &QToolButton::clicked, this,
            [this, background] { (this->*background)(); });
    connect(addToolButton(bar, QStringLiteral("Save Plot")), &QToolButton::clicked, this,
            [this, save] { (this->*save)(); });
    layout->addWidget(bar);
    page->setLayout(layout);
}

void TarvoCharact2D::buildDriveLinesTab()
{
    // An S drive gets no consumption plot. m_plotConsPerf then stays null, which is the case the
    // null checks in redraw(), dropContent() and the slots cover.
    const bool steam = isSteamDrive();
    // 1., 2. The plots, each drawn once.
    if (!steam) {
        m_plotConsPerf = new QwtPlot(this);
        redraw(m_plotConsPerf, &TarvoCharact2D::plotConsPerf);
        attachZoomer(m_plotConsPerf);
        m_plotConsPerf->setMinimumHeight(170);
    }
    m_plotDriveLines = new QwtPlot(this);
    redraw(m_plotDriveLines, &TarvoCharact2D::plotDriveLines);
    // As on the map tab, the zoomer follows the first drawing, whose scales become its base.
    attachZoomer(m_plotDriveLines);
    m_plotDriveLines->setMinimumHeight(280);

    // 3. Until the next drawing (at the end of the set-up for all but S
    // drives) the label has no working point to tell.
    m_layoutDriveLines = new QVBoxLayout();
    if (m_plotConsPerf)
        m_layoutDriveLines->addWidget(m_plotConsPerf);
    m_layoutDriveLines->addWidget(m_plotDriveLines);
    m_layoutDriveLines->addWidget(m_labelDriveWorkPoint);
    m_labelDriveWorkPoint->setText(QString::fromLatin1(kNoWorkPointText));

    // 4.
    auto *bar = new QToolBar(this);
    // Both buttons start off so that switching them on at the end of this function is a change
    // that reaches their slots. For an S drive they stay off and unconnected.
    QToolButton *consPlot = toggle(addToolButton(bar, QStringLiteral("Cons. Plot")), false);
    QToolButton *origData = toggle(addToolButton(bar, QStringLiteral("Orig. Data")), false);
    if (steam) {
        consPlot->setEnabled(false);
        origData->setEnabled(false);
    } else {
        connect(consPlot, &QToolButton::toggled, this, &TarvoCharact2D::set_drive_ConsPowPlot);
        connect(origData, &QToolButton::toggled, this, &TarvoCharact2D::set_drive_OrigData);
    }
    connect(toggle(addToolButton(bar, QStringLiteral("Interpol. Lines")), drive_InterpolLines),
            &QToolButton::toggled, this, &TarvoCharact2D::set_drive_InterpolLines);
    connect(toggle(addToolButton(bar, QStringLiteral("Working Point")), drive_WorkPoint), &QToolButton::toggled,
            this, &TarvoCharact2D::set_drive_WorkPoint);
    connect(toggle(addToolButton(bar, QStringLiteral("Labels")), Labels), &QToolButton::clicked, this,
            [this](bool checked) {
                // Redraws directly rather than through a slot, so it needs its own guard to keep
                // an exception from reaching Qt's event loop.
                guardedEntry("TarvoCharact2D: Labels", [&] {
                    Labels = checked;
                    redrawDrivePlots();
                });
            });
    connect(addToolButton(bar, QStringLiteral("Save Plots")), &QToolButton::clicked, this,
            &TarvoCharact2D::printPlot_driveLines);
    m_layoutDriveLines->addWidget(bar);

    // 5. Switching the two buttons on shows the consumption plot and draws
    // both plots again.
    ui->tabDriveLines->setLayout(m_layoutDriveLines);
    if (!steam) {
        // This one only changes the plot's visibility; the redraw of both plots comes from the
        // button after it.
        consPlot->setChecked(true);
        origData->setChecked(true);
    }
}

QToolButton *TarvoCharact2D::addToolButton(QToolBar *toolbar, const QString &text)
{
    // The toolbar owns the button. m_font must already be set by createLabels().
    auto *button = new QToolButton(toolbar);
    button->setFont(m_font);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(text);
    toolbar->addWidget(button);
    return button;
}

void TarvoCharact2D::attachZoomer(QwtPlot *plot)
{
    // The zoomer and the panner are children of the canvas, not plot items. They survive each
    // redraw() and are deleted with the plot, so they are attached once and never freed here.
    auto *zoomer = new MyZoomer(plot->canvas(), true);
    zoomer->setTrackerMode(QwtPicker::AlwaysOn);
    // In Qwt's zoomer the second pattern returns to the zoom base and the third goes back one
    // step: Ctrl with the right button shows the whole plot again, the right button alone undoes
    // the last zoom.
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);
    const QColor green(Qt::darkGreen);
    zoomer->setRubberBandPen(green);
    zoomer->setTrackerPen(green);

    auto *panner = new QwtPlotPanner(plot->canvas());
    // Dragging with the middle button leaves the right-hand scale where it is.
    panner->setAxisEnabled(QwtPlot::yRight, false);
    panner->setMouseButton(Qt::MiddleButton);

    // The zoom base is the scale of the first drawing.
    zoomer->setZoomBase(true);
}

void TarvoCharact2D::readWorkingPoint()
{
    // The fallback of -1 is also the members' initial value and lies outside the range that
    // updateWorkingPoint(int) accepts, so a missing value cannot pass for a point at zero.
    m_workPointHad = m_element->getDouble(QStringLiteral("had"), -1.0);
    m_workPointQvol = m_element->getDouble(QStringLiteral("qvol"), -1.0);
}

// --- redrawing ---------------------------------------------------------------

void TarvoCharact2D::redraw(QwtPlot *plot, void (TarvoCharact2D::*draw)())
{
    if (!plot)
        return;
    // Rtti_PlotItem matches items of every kind, and the second argument deletes them. No pointer
    // to a curve, marker or grid may be kept across a redraw, and the drawing has to create
    // everything again.
    plot->detachItems(QwtPlotItem::Rtti_PlotItem, true);
    // Each drawing has a guard of its own, so when one fails, redrawDrivePlots() still goes on to
    // the other plot.
    guardedEntry("TarvoCharact2D: drawing", [&] { (this->*draw)(); });
}

void TarvoCharact2D::redrawMap()
{
    redraw(m_plotRpm, isPiston() ? &TarvoCharact2D::plotPistonMap : &TarvoCharact2D::plotTurboMap);
}

void TarvoCharact2D::redrawDrivePlots()
{
    redraw(m_plotDriveLines, &TarvoCharact2D::plotDriveLines);
    redraw(m_plotConsPerf, &TarvoCharact2D::plotConsPerf);
}

// Uses the same letter rule as build(), and is false without a record, so redrawMap() can call it
// at any time.
bool TarvoCharact2D::isPiston() const
{
    return m_charactData && letterOf(m_charactData->compType) == QLatin1Char('K');
}

// Compares the whole driveType, not the first letter of compType that build() goes by: "s"
// matches, "S1" does not.
bool TarvoCharact2D::isSteamDrive() const
{
    return m_charactData && m_charactData->driveType.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// --- option slots ------------------------------------------------------------

void TarvoCharact2D::set_OrigData(bool val)
{
    guardedEntry("TarvoCharact2D::set_OrigData", [&] {
        // The flag is stored before the redraw because the drawing is to see the new value. It is
        // kept even when there is no map, and then counts for the next one built. The other map
        // option slots follow the same order.
        OrigData = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_RevLine(bool val)
{
    guardedEntry("TarvoCharact2D::set_RevLine", [&] {
        RevLine = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_EffMax(bool val)
{
    guardedEntry("TarvoCharact2D::set_EffMax", [&] {
        EffMax = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_InterpolLines(bool val)
{
    guardedEntry("TarvoCharact2D::set_InterpolLines", [&] {
        InterpolLines = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_EffMaxInRange(bool val)
{
    guardedEntry("TarvoCharact2D::set_EffMaxInRange", [&] {
        EffMaxInRange = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_RegConstEff(bool val)
{
    guardedEntry("TarvoCharact2D::set_RegConstEff", [&] {
        RegConstEff = val;
        if (m_plotRpm)
            redraw(m_plotRpm, &TarvoCharact2D::plotTurboMap);
    });
}

void TarvoCharact2D::set_WorkPoint(bool val)
{
    guardedEntry("TarvoCharact2D::set_WorkPoint", [&] {
        WorkPoint = val;
        // Goes through redrawMap(), which picks the piston or the turbo drawing, since both kinds
        // of map have this button.
        redrawMap();
    });
}

void TarvoCharact2D::set_drive_ConsPowPlot(bool val)
{
    // There is no flag behind this option: the state is the plot's visibility alone. A hidden plot
    // is still redrawn with the others, so it is up to date when shown again.
    guardedEntry("TarvoCharact2D::set_drive_ConsPowPlot", [&] {
        if (m_plotConsPerf)
            m_plotConsPerf->setVisible(val);
    });
}

void TarvoCharact2D::set_drive_InterpolLines(bool val)
{
    guardedEntry("TarvoCharact2D::set_drive_InterpolLines", [&] {
        drive_InterpolLines = val;
        // Both drive plots are drawn again on every drive option. The consumption plot is skipped
        // inside redraw() where it does not exist.
        redrawDrivePlots();
    });
}

void TarvoCharact2D::set_drive_OrigData(bool val)
{
    guardedEntry("TarvoCharact2D::set_drive_OrigData", [&] {
        drive_OrigData = val;
        redrawDrivePlots();
    });
}

void TarvoCharact2D::set_drive_WorkPoint(bool val)
{
    guardedEntry("TarvoCharact2D::set_drive_WorkPoint", [&] {
        drive_WorkPoint = val;
        redrawDrivePlots();
    });
}

// --- 3D tabs: there is no 3D view, so there is nothing to colour or save ------

void TarvoCharact2D::setMyBackgroundColor_eff3D() {}

void TarvoCharact2D::setMyBackgroundColor_Had3D() {}

void TarvoCharact2D::printPlot_eff3D() {}

void TarvoCharact2D::printPlot_Had3D() {}

// --- working point -----------------------------------------------------------

void TarvoCharact2D::updateWorkingPoint()
{
    guardedEntry("TarvoCharact2D::updateWorkingPoint", [&] {
        if (m_plotRpm) {
            // Goes back to the element's own head and flow, which replaces a point set from a
            // transient step.
            readWorkingPoint();
            set_WorkPoint(WorkPoint);
        }
        // The drive plots, the lines of an S drive included.
        if (m_plotConsPerf || m_plotDriveLines)
            redrawDrivePlots();
    });
}

void TarvoCharact2D::updateWorkingPoint(int nStep)
{
    guardedEntry("TarvoCharact2D::updateWorkingPoint(int)", [&] {
        // Negative steps are turned away before the cast to size_t below, where -1 would become a
        // huge number.
        if (nStep < 0 || !m_transient || m_transient->empty())
            return;
        if (size_t(nStep) >= m_transient->size())
            return; // no such step: ignored like a negative one
        // nStep is a position in the map, not a key: with the keys 0, 10 and 20, nStep 1 selects
        // step 10.
        const qint32 step = std::next(m_transient->begin(), nStep)->first;
        const QString eleName = m_element->value(QStringLiteral("name"));
        const element *atStep = elementAtStep(*m_transient, step, eleName);
        if (!atStep) {
            qWarning() << "TarvoCharact2D: element" << eleName << "does not exist in transient results at step"
                       << nStep;
            return;
        }
        // The fallback here is 0, not -1, so a step without these values passes the test below as
        // a point at zero.
        m_workPointHad = atStep->getDouble(QStringLiteral("HAD"), 0.0);
        m_workPointQvol = atStep->getDouble(QStringLiteral("QVOL"), 0.0);
        if (m_workPointHad < 0 || m_workPointQvol < 0)
            return;
        // Passes true and not the present flag, so choosing a step also switches the working point
        // on. A drive window has no map, and nothing is drawn.
        set_WorkPoint(true);
    });
}

// --- closing -----------------------------------------------------------------

void TarvoCharact2D::closeTheWidget()
{
    // Only sends the signal; hiding or closing the window is up to whoever is connected.
    emit destroyMe();
}

void TarvoCharact2D::closeEvent(QCloseEvent *event)
{
    QTabWidget::closeEvent(event);
    event->accept();
    // Set at once, while the object lives on until the event loop gets to deleteLater(). In
    // between, isClosed() tells holders of a pointer not to use the window any longer. An
    // immediate delete would destroy the object inside its own event handler.
    m_closed = true;
    deleteLater();
}

void TarvoCharact2D::changeEvent(QEvent *event)
{
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Sets the form's texts again in the new language, the window title among them, so the
        // window's own title has to be put back afterwards.
        ui->retranslateUi(this);
        // The form's title is only the start; the window keeps its own, by
        // which the list of windows and the opener find it.
        if (!m_title.isEmpty())
            setWindowTitle(m_title);
    }
}
