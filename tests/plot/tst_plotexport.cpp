// Plot export: the width question, the plot's size during and after an
// export, the file formats, the size question, what cannot be written, and
// the visibility test of a segment.

#include "logcapture.h"
#include "testfiles.h"
#include "viewfixture.h"
#include "wiringcheck.h"

#include "plot/plotexport.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include "plot/plotsettings.h"
#include "plot/selectionoutlines.h"

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString sizeQuestion = QStringLiteral("BMP/TIFF might get large, PS might get huge! Continue?");

// Answers the file dialog with `fileName` (empty: Cancel) and records what
// it was asked and the plot's size at that moment.
struct FileAnswer
{
    QwtPlot *plot = nullptr;
    QString fileName;
    QString selectedFilter;
    int asked = 0;
    TarvoDialogs::Request request;
    QSize plotSize;

    TarvoDialogs::Chooser chooser()
    {
        return [this](const TarvoDialogs::Request &r) {
            ++asked;
            request = r;
            if (plot)
                plotSize = plot->size();
            TarvoDialogs::Answer a;
            a.accepted = !fileName.isEmpty();
            a.fileName = fileName;
            a.selectedFilter = selectedFilter;
            return a;
        };
    }
};

// The sizes a widget is given, in order (a size told again in a row is
// listed once).
class ResizeLog : public QObject
{
public:
    explicit ResizeLog(QWidget *widget) { widget->installEventFilter(this); }
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent *>(event)->size();
            if (sizes.isEmpty() || sizes.last() != size)
                sizes << size;
        }
        return false;
    }
};

// Answers the size question with `yes` and counts the questions.
struct QuestionAnswer
{
    bool yes = true;
    QStringList asked;

    TarvoMsg::Answerer answerer()
    {
        return [this](const TarvoMsg::Question &q) {
            asked << q.label;
            TarvoMsg::Answer a;
            a.accepted = yes;
            return a;
        };
    }
};

QByteArray head(const QString &path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(bytes);
}

QwtPlot *qwtOf(ViewFixture &f)
{
    return f.control->netPlot()->plot;
}

// The inner plot at exactly that size (the layout is not asked again while
// no events are processed).
void setPlotSize(ViewFixture &f, int width, int height)
{
    QwtPlot *plot = qwtOf(f);
    plot->setGeometry(plot->x(), plot->y(), width, height);
}

// Answers the modal dialogs of the road Save Plot takes as a person does,
// each as it comes up in its own event loop: clicks "Save Plot" in the
// plot's context menu, types the width into the width dialog and presses
// OK, types the file name into Qt's own file dialog and presses its accept
// button, and answers Yes to a question.  `seen` lists what came up.
class UserAnswers
{
public:
    UserAnswers(QString width, QString fileName)
        : m_width(std::move(width)), m_fileName(std::move(fileName))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList seen;

private:
    // Looks for what is shown; the answer is given from a timer of its own,
    // so that this one still runs in the event loop that the answer opens.
    void answer()
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (!menu->isVisible() || menu == m_answered)
                return;
            m_answered = menu;
            for (QAction *a : menu->actions()) {
                if (a->text() == QLatin1String("Save Plot")) {
                    seen << QStringLiteral("menu");
                    const QPoint at = menu->actionGeometry(a).center();
                    later(menu, [menu, at] {
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
                    });
                    return;
                }
            }
            seen << QStringLiteral("menu without Save Plot");
            menu->close();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_answered)
            return;
        m_answered = modal;
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            seen << QStringLiteral("file dialog");
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return files->reject();
            const QString name = m_fileName;
            later(files, [files, edit, name] {
                edit->clear();
                QTest::keyClicks(edit, name);
                pressAcceptButton(files);
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << QStringLiteral("question: ") + box->text();
            later(box, [box] { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
        } else if (modal->windowTitle() == QLatin1String("Specify Width [Pixel]")) {
            seen << QStringLiteral("width dialog");
            auto *edit = modal->findChild<QLineEdit *>();
            if (!edit)
                return static_cast<QDialog *>(modal)->reject();
            const QString width = m_width;
            later(modal, [modal, edit, width] {
                edit->selectAll();
                QTest::keyClicks(edit, width);
                pressAcceptButton(modal);
            });
        } else {
            seen << QStringLiteral("unexpected: ") + modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    }

    template <typename F>
    static void later(QWidget *context, F &&f)
    {
        QTimer::singleShot(0, context, std::forward<F>(f));
    }

    static void pressAcceptButton(QWidget *dialog)
    {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
            for (QAbstractButton *b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isEnabled()) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            }
        }
    }

    QString m_width;
    QString m_fileName;
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

// The two numbers that the pattern's two groups capture in a document's
// text, as width and height; -1 x -1 when missing.
QSizeF documentSize(const QByteArray &text, const QString &pattern)
{
    const QRegularExpressionMatch m =
        QRegularExpression(pattern).match(QLatin1String(text.constData(), text.size()));
    if (!m.hasMatch())
        return QSizeF(-1, -1);
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

} // namespace

class TestPlotExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tarvoGeneralProps::registerDefaults();
    }

    void segmentVisible_data();
    void segmentVisible();
    void widthQuestion_data();
    void widthQuestion();
    void sizeDuringAndAfterExport();
    void eventsDuringExport();
    void savePlotAtWidth_data();
    void savePlotAtWidth();
    void screenAfterExport_data();
    void screenAfterExport();
    void widthNotPossible();
    void formats_data();
    void formats();
    void unwritableFolder_data();
    void unwritableFolder();
    void suffixFromFilter_data();
    void suffixFromFilter();
    void cancelled_data();
    void cancelled();
    void withoutAskingAndThumbnail();
    void colorBarLabelsInside_data();
    void colorBarLabelsInside();
};

// The view shows x from 0 to 100 and y from 0 to 50.
void TestPlotExport::segmentVisible_data()
{
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<bool>("visible");

    QTest::newRow("left of the view") << QLineF(-10, 5, -20, 7) << false;
    QTest::newRow("across the left bound") << QLineF(-10, 5, 10, 5) << true;
    QTest::newRow("inside") << QLineF(10, 10, 20, 20) << true;
    QTest::newRow("right of the view") << QLineF(101, 5, 200, 7) << false;
    QTest::newRow("above the view") << QLineF(10, 51, 20, 60) << false;
    QTest::newRow("below the view") << QLineF(10, -1, 20, -60) << false;
    QTest::newRow("on the bound") << QLineF(100, 5, 200, 7) << true;
    // Ends beyond different bounds: a corner region counts as visible.
    QTest::newRow("past a corner") << QLineF(-10, 20, 20, 60) << true;
    QTest::newRow("left and below") << QLineF(-10, 20, 20, -5) << true;
    QTest::newRow("left, both above") << QLineF(-10, 60, -5, 70) << false;
}

void TestPlotExport::segmentVisible()
{
    QFETCH(QLineF, segment);
    QFETCH(bool, visible);

    QwtPlot plot;
    plot.setAxisScale(QwtPlot::xBottom, 0, 100);
    plot.setAxisScale(QwtPlot::yLeft, 0, 50);
    plot.updateAxes();
    QCOMPARE(isSegmentVisible(&plot, segment.x1(), segment.y1(), segment.x2(), segment.y2()),
             visible);
}

// Columns: what is typed, whether OK is pressed, and the width exported
// (0: no export).
void TestPlotExport::widthQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("width");

    QTest::newRow("preset") << "" << true << 1000;
    QTest::newRow("a width") << "1500" << true << 1500;
    QTest::newRow("at most 20000") << "50000" << true << 20000;
    QTest::newRow("at least 10") << "3" << true << 10;
    QTest::newRow("no number") << "abc" << true << 10;
    QTest::newRow("negative") << "-5" << true << 10;
    QTest::newRow("cancel") << "1500" << false << 0;
}

void TestPlotExport::widthQuestion()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(int, width);

    WiringCheck check;
    ViewFixture f;
    // A short plot, so that 20000 pixels stay small: 1000 x 10.
    setPlotSize(f, 1000, 10);

    QString title, label, preset;
    QWidget *parent = nullptr;
    ExportDialogGuard runner([&](QDialog *dialog) {
        title = dialog->windowTitle();
        parent = dialog->parentWidget();
        QLabel *l = dialog->findChild<QLabel *>();
        QLineEdit *edit = dialog->findChild<QLineEdit *>();
        if (!l || !edit)
            return int(QDialog::Rejected);
        label = l->text();
        preset = edit->text();
        if (!typed.isEmpty())
            edit->setText(typed);
        return int(ok ? QDialog::Accepted : QDialog::Rejected);
    });
    FileAnswer file;
    file.plot = qwtOf(f);
    file.fileName = f.dir.path() + QStringLiteral("/plot.png");
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    ResizeLog resizes(qwtOf(f));

    askExportWidth(&f.engine(), f.dir.path() + QStringLiteral("/netplot"));

    QCOMPARE(title, QStringLiteral("Specify Width [Pixel]"));
    QCOMPARE(label, QStringLiteral("Width [pixel] of plot (max. 20,000 memory-dependent,\n"
                                   "default is current width): "));
    QCOMPARE(preset, QStringLiteral("1000"));
    QCOMPARE(parent, static_cast<QWidget *>(f.control->netPlot()));
    QCOMPARE(file.asked, width > 0 ? 1 : 0);
    if (width > 0) {
        // The file is asked for while the plot has its size on screen; the
        // plot then has the export size, and its own size again.
        QCOMPARE(file.plotSize, QSize(1000, 10));
        if (width != 1000)
            QCOMPARE(resizes.sizes, (QList<QSize>{QSize(width, width / 100), QSize(1000, 10)}));
        QCOMPARE(file.request.kind, TarvoDialogs::Request::SaveFile);
        QCOMPARE(file.request.caption, QStringLiteral("Choose File"));
        QCOMPARE(file.request.dir, f.dir.path() + QStringLiteral("/netplot"));
        QCOMPARE(file.request.filter,
                 QStringLiteral("Portable Network Graphics (*.png);;JPEG (*.jpg);;"
                                "Scalable Vector Graphics (*.svg);;"
                                "Portable Document Format (*.pdf);;Bitmap (*.bmp);;"
                                "Tagged Image File Format (*.tif);;All Files (*)"));
        // Qt 5 writes no PostScript: the format is not offered.
        QVERIFY(!file.request.filter.contains(QStringLiteral("PostScript")));
    }
    QCOMPARE(qwtOf(f)->size(), QSize(1000, 10));
    // The dialog is gone.
    QVERIFY(!f.control->netPlot()->findChild<QDialog *>());
    QVERIFY_WIRED(check);
}

void TestPlotExport::sizeDuringAndAfterExport()
{
    ViewFixture f;
    setPlotSize(f, 800, 600);
    const QPoint place = qwtOf(f)->pos();
    FileAnswer file;
    file.plot = qwtOf(f);
    file.fileName = f.dir.path() + QStringLiteral("/wide.png");
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    ResizeLog resizes(qwtOf(f));

    exportPlotAtWidth(&f.engine(), QStringLiteral("base"), QString(), 1000, true);

    // Asked before the plot is drawn at the export size.
    QCOMPARE(file.plotSize, QSize(800, 600));
    QCOMPARE(resizes.sizes, (QList<QSize>{QSize(1000, 750), QSize(800, 600)}));
    QCOMPARE(qwtOf(f)->size(), QSize(800, 600));
    QCOMPARE(qwtOf(f)->pos(), place);
    // The file has the export size.
    QCOMPARE(QImageReader(file.fileName).size(), QSize(1000, 750));
}

namespace {
// Runs the event loop at every line the pixel test logs at its end, as a
// log window that shows each line as it comes would: whatever is pending
// then runs, also while the plot has the export size.  Records the plot's
// size after each such run.
class EventsAtPixtestLine
{
public:
    explicit EventsAtPixtestLine(QwtPlot *plot) : m_plot(plot)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&EventsAtPixtestLine::handle);
    }
    ~EventsAtPixtestLine()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QList<QSize> sizes;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        EventsAtPixtestLine *self = s_current;
        if (self && self->m_previous)
            self->m_previous(type, context, text);
        if (!self || self->m_inEvents || !text.startsWith(QLatin1String("Pixtest")))
            return;
        self->m_inEvents = true;
        QCoreApplication::processEvents();
        self->m_inEvents = false;
        if (self->sizes.isEmpty() || self->sizes.last() != self->m_plot->size())
            self->sizes << self->m_plot->size();
    }

    static EventsAtPixtestLine *s_current;
    QwtPlot *m_plot;
    QtMessageHandler m_previous = nullptr;
    bool m_inEvents = false;
};
EventsAtPixtestLine *EventsAtPixtestLine::s_current = nullptr;
} // namespace

// Events handled while the plot has the export size (here at the line the
// pixel test logs) leave it that size: the layout that holds the plot in
// the view does not take it back before the file is written, and the
// labels placed for the export size are those written.
void TestPlotExport::eventsDuringExport()
{
    ViewFixture f;
    QwtPlot *plot = qwtOf(f);
    QVERIFY(QTest::qWaitForWindowExposed(f.control->netPlot()));
    QCoreApplication::processEvents();
    const QSize onScreen = plot->size();
    FileAnswer file;
    file.fileName = f.dir.path() + QStringLiteral("/wide.png");
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    const int width = onScreen.width() * 2;
    const QSize exportSize(
        width, int(float(onScreen.height()) / float(onScreen.width()) * float(width)));
    EventsAtPixtestLine events(plot);

    exportPlotAtWidth(&f.engine(), QStringLiteral("base"), QString(), width, true);

    // One test for the export size, one for the screen afterwards.
    QCOMPARE(events.sizes, (QList<QSize>{exportSize, onScreen}));
    QCOMPARE(QImageReader(file.fileName).size(), exportSize);
    QCOMPARE(plot->size(), onScreen);
}

// The road of a person: right click on an empty spot of the plot, "Save
// Plot", a width typed into the width dialog, a name typed into the file
// dialog, Yes to the size question.  The dialogs run their own event loops,
// in which the plot's layout would put the plot back to its place; the file
// has the width asked and the height that keeps the aspect ratio, and the
// view on screen is as before.
void TestPlotExport::savePlotAtWidth_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("placement");

    for (const char *suffix : {"png", "jpg", "svg", "pdf", "bmp", "tif"}) {
        for (int width : {1600, 400})
            QTest::addRow("%s at %d", suffix, width) << QString::fromLatin1(suffix) << width << "always";
    }
    // Labels placed at most once in a while: an export is no such step, its
    // labels are placed for the export size and for the screen afterwards.
    QTest::addRow("png at 1600, placement wait") << "png" << 1600 << "wait";
    QTest::addRow("bmp at 400, placement wait") << "bmp" << 400 << "wait";
}

namespace {
// A clock that stands still: every placement under the "wait" rule falls
// within the wait of the one before.
qint64 stoppedClock()
{
    return 5000;
}
} // namespace

void TestPlotExport::savePlotAtWidth()
{
    QFETCH(QString, suffix);
    QFETCH(int, width);
    QFETCH(QString, placement);

    const tarvoGeneralProps::Store settingsBefore = tarvoGeneralProps::snapshot();
    auto restoreSettings = qScopeGuard([&] { tarvoGeneralProps::restore(settingsBefore); });
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), placement);
    const auto clockBefore = NetUpdate::pixtestClock;
    auto restoreClock = qScopeGuard([&] { NetUpdate::pixtestClock = clockBefore; });
    NetUpdate::pixtestClock = &stoppedClock;
    // Panning with the right button, as the shipped settings have it: the
    // right click that opens the menu starts the panner, which shows its
    // picture of the canvas over it until the button is released, after the
    // export.
    tarvoGeneralProps::set(QStringLiteral("MousePattern_Panning"), QStringLiteral("RightButton"));
    ViewFixture f;
    f.control->netPlot()->applyPanningPattern();
    // Every node and edge is to show a label, so that where labels fit
    // depends on the size.
    for (auto *container : {&f.data.nodes, &f.data.edges}) {
        for (auto &entry : *container) {
            entry.second[QStringLiteral("vis")] = QStringLiteral("on");
            f.items().labelMarker(entry.first, 0, 0, 150, false)
                ->setLabel(QwtText(entry.first + QStringLiteral(" label")));
        }
    }
    NetPlot *netPlot = f.control->netPlot();
    QwtPlot *plot = qwtOf(f);
    QVERIFY(QTest::qWaitForWindowExposed(netPlot));
    QCoreApplication::processEvents();
    const QRect onScreen = plot->geometry();
    QVERIFY(onScreen.width() > 500);
    const int height = int(float(onScreen.height()) / float(onScreen.width()) * float(width));
    auto drawAt = [&](const QRect &geometry) {
        plot->setGeometry(geometry);
        f.engine().updatePlot(false, 0, 0);
        f.engine().lastPixtestTime = -1;
        f.engine().pixtest();
        plot->replot();
        return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The plot at the export size with the labels placed for it, and as the
    // layout places it, with its labels.
    const QImage atWidth = drawAt(QRect(onScreen.topLeft(), QSize(width, height)));
    const QImage shown = drawAt(onScreen);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("plot.") + suffix);
    UserAnswers user(QString::number(width), path);
    // An empty spot: the upper left corner of the canvas.
    QTest::mouseClick(plot->canvas(), Qt::RightButton, Qt::NoModifier, QPoint(3, 3));

    QStringList road{QStringLiteral("menu"), QStringLiteral("width dialog"),
                     QStringLiteral("file dialog")};
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("tif"))
        road << QStringLiteral("question: ") + sizeQuestion;
    QCOMPARE(user.seen, road);
    QVERIFY(QFileInfo::exists(path));
    if (suffix == QLatin1String("svg")) {
        // The view box in pixels, the size in millimetres at 85 dots per inch.
        const QByteArray text = readFile(path);
        QCOMPARE(documentSize(text, QStringLiteral("viewBox=\"0 0 (\\S+) ([^\"\\s]+)\"")),
                 QSizeF(width, height));
        const QSizeF mm = documentSize(
            text, QStringLiteral("width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\""));
        QVERIFY2(qAbs(mm.width() - width * 25.4 / 85) < 0.5
                     && qAbs(mm.height() - height * 25.4 / 85) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(mm.width()).arg(mm.height())));
    } else if (suffix == QLatin1String("pdf")) {
        // The page in whole points at 85 dots per inch.
        const QSizeF page = documentSize(
            readFile(path), QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        QVERIFY2(qAbs(page.width() - width * 72.0 / 85) < 1
                     && qAbs(page.height() - height * 72.0 / 85) < 1,
                 qPrintable(QStringLiteral("%1 x %2 pt").arg(page.width()).arg(page.height())));
    } else {
        QImageReader reader(path);
        QCOMPARE(reader.size(), QSize(width, height));
        const QImage written = reader.read().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!written.isNull());
        // A lossless file is the plot drawn at that size, labels and all.
        if (suffix != QLatin1String("jpg"))
            QVERIFY(written == atWidth);
    }

    // The view on screen is as before, also once the layout had its say.
    QCOMPARE(plot->geometry(), onScreen);
    QCoreApplication::processEvents();
    QCOMPARE(plot->geometry(), onScreen);
    QVERIFY(plot->grab().toImage().convertToFormat(QImage::Format_RGB32) == shown);
}

namespace {
// A network like a station on a long line: two far ends and, in the
// middle, a row of six nodes 20 apart joined by short valves and a
// compressor, so that a view zoomed in on the row shows several labels.
// No label is forced: each is placed only where it finds room.
void addStationNetwork(NetData &data)
{
    // Each element's label shows its name.
    auto node = [&](const char *name, const char *x, const char *y) {
        data.addElement(makeElement(
            {{"name", name}, {"type", "n"}, {"x", x}, {"y", y}, {"vis.prop", "(name)"}}));
    };
    auto edge = [&](const char *name, const char *type, const char *n1, const char *n2) {
        data.addElement(makeElement({{"name", name}, {"type", type}, {"node1", n1},
                                     {"node2", n2}, {"vis.prop", "(name)"}}));
    };
    node("WEST", "0", "0");
    node("EAST", "1000", "300");
    node("S1", "450", "150");
    node("S2", "470", "150");
    node("S3", "490", "150");
    node("S4", "510", "150");
    node("S5", "530", "150");
    node("S6", "550", "150");
    edge("IN", "p", "WEST", "S1");
    edge("E1", "v", "S1", "S2");
    edge("E2", "v", "S2", "S3");
    edge("E3", "c", "S3", "S4");
    edge("E4", "v", "S4", "S5");
    edge("E5", "v", "S5", "S6");
    edge("OUT", "p", "S6", "EAST");
}

// A clock moved on by hand: each step of the user is far from the one
// before, so that the "wait" rule lets each place its labels.
qint64 handClockNow = 0;
qint64 handClock()
{
    return handClockNow;
}

// The labels shown in the view: element, text and place, in the order of
// the model's nodes and edges.
QStringList shownLabels(ViewFixture &f)
{
    QStringList shown;
    for (const auto *container : {&f.data.nodes, &f.data.edges}) {
        for (const auto &entry : *container) {
            const PlotItemRecord *record = f.items().find(entry.first);
            const QwtPlotMarker *marker = record ? record->label.made() : nullptr;
            if (!marker || !marker->isVisible() || marker->label().isEmpty())
                continue;
            shown << QStringLiteral("%1 \"%2\" at (%3, %4)")
                         .arg(entry.first, marker->label().text())
                         .arg(marker->value().x(), 0, 'g', 10)
                         .arg(marker->value().y(), 0, 'g', 10);
        }
    }
    return shown;
}

// The canvas as the screen shows it.
QImage canvasPixels(QwtPlot *plot)
{
    return plot->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every item the plot shows, sorted: its kind and z; for a marker its
// text, the side the text takes (its alignment) and its place; for the
// selection's outlines each outline's points; for a curve its points'
// extent.
QStringList shownItems(QwtPlot *plot)
{
    auto number = [](double v) { return QString::number(v, 'g', 10); };
    QStringList shown;
    for (const QwtPlotItem *item : plot->itemList()) {
        if (!item->isVisible())
            continue;
        QString line = QStringLiteral("kind %1, z %2").arg(item->rtti()).arg(number(item->z()));
        if (item->rtti() == QwtPlotItem::Rtti_PlotMarker) {
            const auto *marker = static_cast<const QwtPlotMarker *>(item);
            line += QStringLiteral(", \"%1\" aligned %2 at (%3, %4)")
                        .arg(marker->label().text())
                        .arg(marker->label().renderFlags())
                        .arg(number(marker->value().x()), number(marker->value().y()));
        } else if (item->rtti() == SelectionOutlines::rttiOutlines) {
            const auto *outlines = static_cast<const SelectionOutlines *>(item);
            for (int i = 0; i < outlines->count(); ++i) {
                line += QStringLiteral(", outline");
                for (const QPointF &p : outlines->outline(i))
                    line += QStringLiteral(" (%1, %2)").arg(number(p.x()), number(p.y()));
            }
        } else {
            const QRectF extent = item->boundingRect();
            line += QStringLiteral(", extent (%1, %2, %3, %4)")
                        .arg(number(extent.x()), number(extent.y()), number(extent.width()),
                             number(extent.height()));
        }
        shown << line;
    }
    shown.sort();
    return shown;
}

// The pixel of a point of the plot on its canvas.
QPoint canvasPoint(QwtPlot *plot, const QPointF &at)
{
    return QPoint(qRound(plot->canvasMap(QwtPlot::xBottom).transform(at.x())),
                  qRound(plot->canvasMap(QwtPlot::yLeft).transform(at.y())));
}

int pixelsDiffering(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}
} // namespace

// Save Plot from a view zoomed in until it shows its labels, with every
// label placement the settings allow, at a width larger and one smaller
// than the plot's, in every format offered: the right click that opens the
// menu also starts the panner (panning on the right button, as shipped),
// which shows its picture of the canvas until the button is released.
// Afterwards the screen shows what it showed before, labels and all.
void TestPlotExport::screenAfterExport_data()
{
    QTest::addColumn<QString>("placement");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("suffix");
    // Whether the last zoom step places labels; with "wait" one within the
    // wait does not, and the labels shown are those placed a step before.
    QTest::addColumn<bool>("zoomPlaces");
    // Whether elements are selected (their outlines shown) by clicks on
    // them before the export; the right click is then on a selected one.
    QTest::addColumn<bool>("selected");
    // Whether the labels shown have texts and sides that an earlier step
    // gave them, which a drawing now would not give them.
    QTest::addColumn<bool>("earlierTexts");
    // Whether the labels shown were placed at the whole view, before the
    // zoom steps (with "wait" all within the wait).
    QTest::addColumn<bool>("placedAtWhole");

    const QString setting = QStringLiteral("perform label placement");
    const QStringList placements =
        tarvoGeneralProps::allowedValues().at(setting).split(QLatin1Char(','));
    QVERIFY(placements.size() > 1);
    for (const QString &placement : placements) {
        for (int width : {1600, 400}) {
            for (const char *suffix : {"png", "jpg", "svg", "pdf", "bmp", "tif"}) {
                QTest::addRow("%s, %d, %s", qPrintable(placement), width, suffix)
                    << placement << width << QString::fromLatin1(suffix) << true << false
                    << false << false;
            }
            QTest::addRow("%s, %d, png, selection", qPrintable(placement), width)
                << placement << width << QStringLiteral("png") << true << true << false << false;
        }
    }
    for (int width : {1600, 400}) {
        QTest::addRow("wait, zoom within the wait, %d, png", width)
            << "wait" << width << "png" << false << false << false << false;
        QTest::addRow("wait, zoom within the wait, %d, png, selection", width)
            << "wait" << width << "png" << false << true << false << false;
        QTest::addRow("wait, zoom within the wait, %d, png, texts and sides of an earlier step",
                      width)
            << "wait" << width << "png" << false << false << true << false;
        QTest::addRow("wait, placed at the whole view, zoom within the wait, %d, png", width)
            << "wait" << width << "png" << true << true << false << true;
    }
}

void TestPlotExport::screenAfterExport()
{
    QFETCH(QString, placement);
    QFETCH(int, width);
    QFETCH(QString, suffix);
    QFETCH(bool, zoomPlaces);
    QFETCH(bool, selected);
    QFETCH(bool, earlierTexts);
    QFETCH(bool, placedAtWhole);

    const tarvoGeneralProps::Store settingsBefore = tarvoGeneralProps::snapshot();
    auto restoreSettings = qScopeGuard([&] { tarvoGeneralProps::restore(settingsBefore); });
    tarvoGeneralProps::set(QStringLiteral("perform label placement"), placement);
    tarvoGeneralProps::set(QStringLiteral("MousePattern_Panning"), QStringLiteral("RightButton"));
    const auto clockBefore = NetUpdate::pixtestClock;
    auto restoreClock = qScopeGuard([&] { NetUpdate::pixtestClock = clockBefore; });
    NetUpdate::pixtestClock = &handClock;
    handClockNow += 100000;

    ViewFixture f(addStationNetwork);
    f.control->netPlot()->applyPanningPattern();
    NetPlot *netPlot = f.control->netPlot();
    QwtPlot *plot = qwtOf(f);
    QVERIFY(QTest::qWaitForWindowExposed(netPlot));
    QCoreApplication::processEvents();

    // Zoomed in on the station step by step, as the wheel does, until the
    // view is close enough for labels by the proximity rule (its span less
    // than 0.4 of the network's extent); then the wheel's test of pixels.
    const QPointF at(500, 150);
    const QSizeF full = f.settings().fullSize;
    if (placedAtWhole) {
        // With "wait" the labels are placed at the whole view (the short
        // valves too short for a label then); the zoom steps fall within
        // the wait.
        handClockNow += 100000;
        f.engine().pixtest(-1, true);
    }
    for (int step = 0; step < 60; ++step) {
        const QRectF shown = netPlot->axesRect().normalized();
        if (qMax(shown.width() / full.width(), shown.height() / full.height()) < 0.38)
            break;
        netPlot->zoomOneStepIn(at);
    }
    if (!placedAtWhole)
        handClockNow += 100000;
    f.engine().pixtest(20, true);
    QTRY_VERIFY(!f.engine().labelTimer.isActive() && !f.engine().noLabelTimer.isActive());
    if (!zoomPlaces) {
        // One step more within the wait: the labels stay where they were.
        netPlot->zoomOneStepIn(at);
        f.engine().pixtest(20, true);
        QVERIFY(!f.engine().labelTimer.isActive() && !f.engine().noLabelTimer.isActive());
    }
    QCoreApplication::processEvents();

    // The compressor E3 (with its end nodes) and the node S1 selected as a
    // person selects them: a click on the one, a click with Ctrl on the
    // other.
    const QPointF compressor(500, 150);
    if (selected) {
        QTest::mouseClick(plot->canvas(), Qt::LeftButton, Qt::NoModifier,
                          canvasPoint(plot, compressor));
        QTest::mouseClick(plot->canvas(), Qt::LeftButton, Qt::ControlModifier,
                          canvasPoint(plot, QPointF(450, 150)));
        QCoreApplication::processEvents();
        QCOMPARE(f.control->selection().selectedNodes.size(), std::size_t(3));
        QCOMPARE(f.control->selection().selectedEdges.size(), std::size_t(1));
    }
    if (earlierTexts) {
        // What an earlier step showed: another text, centred on its place.
        for (auto &entry : f.items().records) {
            QwtPlotMarker *marker = entry.second.label.made();
            if (marker && marker->isVisible() && !marker->label().isEmpty())
                marker->setLabel(QwtText(marker->label().text() + QStringLiteral(" earlier")));
        }
        plot->replot();
    }

    const QStringList labelsBefore = shownLabels(f);
    if (placement == QLatin1String("never"))
        QCOMPARE(labelsBefore, QStringList());
    else
        QVERIFY2(labelsBefore.size() >= 2, qPrintable(labelsBefore.join(QLatin1String("; "))));
    qInfo().noquote() << labelsBefore.join(QLatin1String("; "));
    const QImage before = canvasPixels(plot);
    const QStringList itemsBefore = shownItems(plot);
    const int outlinesBefore = itemsBefore.filter(
        QStringLiteral("kind %1,").arg(SelectionOutlines::rttiOutlines)).size();
    QCOMPARE(outlinesBefore, selected ? 1 : 0);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("x.") + suffix);
    UserAnswers user(QString::number(width), path);
    // On the selected compressor, which keeps the selection; else on an
    // empty spot, the lower left corner of the canvas.
    QTest::mouseClick(plot->canvas(), Qt::RightButton, Qt::NoModifier,
                      selected ? canvasPoint(plot, compressor)
                               : QPoint(3, plot->canvas()->height() - 4));
    QVERIFY2(user.seen.mid(0, 3)
                 == (QStringList{QStringLiteral("menu"), QStringLiteral("width dialog"),
                                 QStringLiteral("file dialog")}),
             qPrintable(user.seen.join(QLatin1String(", "))));
    QVERIFY(QFileInfo::exists(path));
    QCoreApplication::processEvents();

    const QImage after = canvasPixels(plot);
    const QStringList labelsAfter = shownLabels(f);
    const QStringList itemsAfter = shownItems(plot);
    const int differing = pixelsDiffering(before, after);
    qInfo().noquote() << QStringLiteral("labels before %1, after %2, items shown before %3, after "
                                        "%4, outlines before %5, after %6, pixels differing %7")
                             .arg(labelsBefore.size())
                             .arg(labelsAfter.size())
                             .arg(itemsBefore.size())
                             .arg(itemsAfter.size())
                             .arg(outlinesBefore)
                             .arg(itemsAfter
                                      .filter(QStringLiteral("kind %1,")
                                                  .arg(SelectionOutlines::rttiOutlines))
                                      .size())
                             .arg(differing);
    QCOMPARE(labelsAfter, labelsBefore);
    QCOMPARE(itemsAfter, itemsBefore);
    QCOMPARE(differing, 0);
    if (selected) {
        QCOMPARE(f.control->selection().selectedNodes.size(), std::size_t(3));
        QCOMPARE(f.control->selection().selectedEdges.size(), std::size_t(1));
    }
}

void TestPlotExport::widthNotPossible()
{
    ViewFixture f;
    FileAnswer file;
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    LogCapture log;
    exportPlotAtWidth(&f.engine(), QStringLiteral("base"), QString(), 0, true);
    QCOMPARE(file.asked, 0);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Specified width not possible!")), 1);
}

// Columns: the file name in a fresh folder, the answer to the size question,
// whether it is asked, whether the file is written, and its first bytes
// (empty: an image to read back at the plot's size).
void TestPlotExport::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("png") << "plot.png" << true << false << true << QByteArray();
    QTest::newRow("jpg") << "plot.jpg" << true << false << true << QByteArray();
    QTest::newRow("svg") << "plot.svg" << true << false << true << QByteArray("<?xml");
    QTest::newRow("pdf in capitals") << "plot.PDF" << true << false << true << QByteArray("%PDF");
    QTest::newRow("bmp, yes") << "plot.bmp" << true << true << true << QByteArray();
    QTest::newRow("Tif, yes") << "plot.Tif" << true << true << true << QByteArray();
    QTest::newRow("tif, no") << "plot.tif" << false << true << false << QByteArray();
    // PostScript is not offered; a name typed with it is told at once to
    // export as PDF, without the size question.
    QTest::newRow("ps typed, answer no") << "plot.ps" << false << false << false << QByteArray();
    QTest::newRow("PS typed, answer yes") << "plot.PS" << true << false << false << QByteArray();
    QTest::newRow("no suffix") << "plot" << true << false << false << QByteArray();
    QTest::newRow("unknown suffix") << "plot.xyz" << true << false << false << QByteArray();
    QTest::newRow("blanks around the name") << "  plot.png  " << true << false << true
                                            << QByteArray();
}

void TestPlotExport::formats()
{
    QFETCH(QString, name);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    QFETCH(QByteArray, start);

    ViewFixture f;
    setPlotSize(f, 400, 300);
    QTemporaryDir out;
    const QString trimmed = name.trimmed();
    const QString path = out.path() + QLatin1Char('/') + trimmed;
    FileAnswer file;
    file.fileName = name.startsWith(QLatin1Char(' '))
                        ? QStringLiteral("  ") + path + QStringLiteral("  ")
                        : path;
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    QuestionAnswer question;
    question.yes = yes;
    TarvoMsg::AnswererGuard answerer(question.answerer());
    LogCapture log;

    exportPlot(qwtOf(f), QStringLiteral("default"), QString(), true);

    QCOMPARE(question.asked, asked ? QStringList{sizeQuestion} : QStringList());
    QCOMPARE(QFileInfo::exists(path), written);
    // Nothing else is left in the folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
             written ? QStringList{trimmed} : QStringList());
    const bool postScript = trimmed.endsWith(QStringLiteral(".ps"), Qt::CaseInsensitive);
    const bool reported = !written && (yes || postScript);
    const QString message = QStringLiteral("Could not write ") + path;
    QCOMPARE(log.consoleCount(message), reported ? 1 : 0);
    QCOMPARE(log.count(QtWarningMsg, message), reported ? 1 : 0);
    const QString toPdf = QStringLiteral("PostScript is not offered. Export as PDF (*.pdf)");
    QCOMPARE(log.count(QtWarningMsg, toPdf), postScript ? 1 : 0);
    if (!written)
        return;
    if (start.isEmpty()) {
        QImageReader reader(path);
        QCOMPARE(reader.size(), QSize(400, 300));
        QVERIFY(!reader.read().isNull());
    } else {
        QCOMPARE(head(path, start.size()), start);
    }
}

void TestPlotExport::unwritableFolder_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("raster") << "png";
    QTest::newRow("svg") << "svg";
    QTest::newRow("pdf") << "pdf";
}

void TestPlotExport::unwritableFolder()
{
    QFETCH(QString, suffix);

    ViewFixture f;
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/missing/plot.") + suffix;
    LogCapture log;
    exportPlot(qwtOf(f), path, QString(), false);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // With the reason as the system gives it.
    const QString message = QStringLiteral("Could not write ") + path + QStringLiteral(": No such file or directory");
    QCOMPARE(log.consoleCount(message), 1);
    QCOMPARE(log.count(QtWarningMsg, message), 1);
}

// The name as typed in the file dialog with the filter chosen there: a name
// without a suffix gets the filter's; a name that names no format, or none
// with "All Files", is told why it is not written.  A file of the completed
// name is replaced only after a yes (the dialog asked about the name as
// typed).  Columns: typed name, filter, existing file, answer, file written
// (empty: none), the reason told (empty: none).
void TestPlotExport::suffixFromFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("reason");
    const QString png = QStringLiteral("Portable Network Graphics (*.png)");
    const QString pdf = QStringLiteral("Portable Document Format (*.pdf)");
    const QString all = QStringLiteral("All Files (*)");
    const QString noSuffix = QStringLiteral(": the name has no suffix that tells the file type");
    const QString unknown = QStringLiteral(": \"xyz\" is not a file type the plot can be written as");
    QTest::newRow("proposed name, PNG") << "netplot" << png << false << true << "netplot.png" << "";
    QTest::newRow("no suffix, PDF") << "netplot" << pdf << false << true << "netplot.pdf" << "";
    QTest::newRow("no suffix, ends in a dot") << "netplot." << png << false << true << "netplot.png" << "";
    QTest::newRow("no suffix, All Files") << "netplot" << all << false << true << "" << noSuffix;
    QTest::newRow("no suffix, no filter") << "netplot" << "" << false << true << "" << noSuffix;
    QTest::newRow("unknown suffix") << "plot.xyz" << png << false << true << "" << unknown;
    QTest::newRow("suffix wins over the filter") << "plot.svg" << png << false << true << "plot.svg" << "";
    QTest::newRow("completed name exists, yes") << "netplot" << png << true << true << "netplot.png" << "";
    QTest::newRow("completed name exists, no") << "netplot" << png << true << false << "" << "";
}

void TestPlotExport::suffixFromFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(bool, exists);
    QFETCH(bool, yes);
    QFETCH(QString, written);
    QFETCH(QString, reason);

    ViewFixture f;
    setPlotSize(f, 400, 300);
    QTemporaryDir out;
    const QByteArray previous = "an earlier file\n";
    const QString completed = out.filePath(QStringLiteral("netplot.png"));
    if (exists)
        QVERIFY(writeFile(completed, previous));
    FileAnswer file;
    file.fileName = out.filePath(typed);
    file.selectedFilter = filter;
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    QuestionAnswer question;
    question.yes = yes;
    TarvoMsg::AnswererGuard answerer(question.answerer());
    LogCapture log;

    exportPlot(qwtOf(f), out.filePath(QStringLiteral("netplot")), QString(), true);

    QCOMPARE(question.asked.size(), exists ? 1 : 0);
    QStringList expectedFiles;
    if (!written.isEmpty())
        expectedFiles << written;
    else if (exists)
        expectedFiles << QStringLiteral("netplot.png");
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), expectedFiles);
    if (written.endsWith(QLatin1String(".png")))
        QCOMPARE(QImageReader(out.filePath(written)).size(), QSize(400, 300));
    else if (written.endsWith(QLatin1String(".pdf")))
        QCOMPARE(head(out.filePath(written), 4), QByteArray("%PDF"));
    else if (written.endsWith(QLatin1String(".svg")))
        QCOMPARE(head(out.filePath(written), 5), QByteArray("<?xml"));
    else if (exists)
        QCOMPARE(readFile(completed), previous);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Could not write")), reason.isEmpty() ? 0 : 1);
    QStringList told;
    for (const QString &line : log.consoleTexts())
        if (line.contains(QStringLiteral("Could not write")))
            told << line;
    if (reason.isEmpty()) {
        QCOMPARE(told, QStringList());
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("Could not write ") + out.filePath(typed) + reason),
                 qPrintable(told.first()));
    }
}

void TestPlotExport::cancelled_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "";
    QTest::newRow("blank name") << "   ";
}

void TestPlotExport::cancelled()
{
    QFETCH(QString, answer);

    ViewFixture f;
    FileAnswer file;
    file.fileName = answer;
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    QuestionAnswer question;
    TarvoMsg::AnswererGuard answerer(question.answerer());
    LogCapture log;
    exportPlot(qwtOf(f), f.dir.path() + QStringLiteral("/plot.bmp"), QString(), true);
    QCOMPARE(file.asked, 1);
    QVERIFY(question.asked.isEmpty());
    QVERIFY(!QFileInfo::exists(f.dir.path() + QStringLiteral("/plot.bmp")));
    QCOMPARE(log.consoleCount(QStringLiteral("Could not write")), 0);
}

void TestPlotExport::withoutAskingAndThumbnail()
{
    ViewFixture f;
    setPlotSize(f, 400, 300);
    FileAnswer file;
    TarvoDialogs::ChooserGuard chooser(file.chooser());
    QuestionAnswer question;
    TarvoMsg::AnswererGuard answerer(question.answerer());
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/plot.bmp");
    const QString thumbnail = out.path() + QStringLiteral("/thumb.png");

    exportPlot(qwtOf(f), path, thumbnail, false);
    QCOMPARE(file.asked, 0);
    QVERIFY(question.asked.isEmpty());
    QCOMPARE(QImageReader(path).size(), QSize(400, 300));
    QCOMPARE(QImageReader(thumbnail).size(), QSize(120, 90));

    // A thumbnail that cannot be written is reported on its own.
    LogCapture log;
    const QString badThumbnail = out.path() + QStringLiteral("/none/thumb.png");
    exportPlot(qwtOf(f), path, badThumbnail, false);
    QCOMPARE(log.consoleCount(QStringLiteral("Could not write ") + badThumbnail), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Could not write ") + path), 0);
}

// The exported image holds the colour bar's end labels whole: nothing but
// background lies along its border.
void TestPlotExport::colorBarLabelsInside_data()
{
    QTest::addColumn<int>("scalePos");
    QTest::addColumn<int>("width");

    QTest::newRow("right, as shown") << int(QwtPlot::yRight) << 800;
    QTest::newRow("right, wider") << int(QwtPlot::yRight) << 1300;
    QTest::newRow("top, as shown") << int(QwtPlot::xTop) << 800;
}

void TestPlotExport::colorBarLabelsInside()
{
    QFETCH(int, scalePos);
    QFETCH(int, width);

    ViewFixture f;
    PlotSettings &s = f.settings();
    s.colorFunc = QStringLiteral("P");
    s.colorScalePos = scalePos;
    s.minVal_edgeColor = 20.32;
    s.maxVal_edgeColor = 73.39;
    // The edges and nodes well inside the view.
    f.engine().updatePlot(false, 0, 0);
    qwtOf(f)->setAxisScale(QwtPlot::xBottom, -500, 800);
    qwtOf(f)->setAxisScale(QwtPlot::yLeft, -500, 600);
    qwtOf(f)->replot();
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/plot.png");
    exportPlotAtWidth(&f.engine(), path, QString(), width, false);
    const QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), width);
    QStringList touching;
    auto check = [&](const char *side, int x0, int y0, int dx, int dy, int count) {
        for (int i = 0; i < count; ++i) {
            if (qGray(image.pixel(x0 + i * dx, y0 + i * dy)) < 160) {
                touching << QString::fromLatin1(side);
                return;
            }
        }
    };
    check("top", 0, 0, 1, 0, image.width());
    check("bottom", 0, image.height() - 1, 1, 0, image.width());
    check("left", 0, 0, 0, 1, image.height());
    check("right", image.width() - 1, 0, 0, 1, image.height());
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QLatin1String(", "))));
}

QTEST_MAIN(TestPlotExport)
#include "tst_plotexport.moc"
