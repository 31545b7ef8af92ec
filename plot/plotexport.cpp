// Plot export and the segment visibility test.

#include "plot/plotexport.h"

#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/qwtfastplot.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QLabel>
#include <QList>
#include <QLayout>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSvgGenerator>
#include <QVector>
#include <QVBoxLayout>

#include <qwt_panner.h>
#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <utility>

namespace {

// Documents are rendered at this resolution, so that a document has the
// plot's pixel size.
const int documentDpi = 85;

ExportDialogRunner &currentRunner()
{
    static ExportDialogRunner runner;
    return runner;
}

int runDialog(QDialog *dialog)
{
    if (const ExportDialogRunner &run = currentRunner())
        return run(dialog);
    return dialog->exec();
}

// "Could not write NAME: REASON" as a console line and a warning.
void reportNotWritten(const QString &name, const QString &reason)
{
    const QString text = QStringLiteral("Could not write ") + name + QStringLiteral(": ")
                         + (reason.isEmpty() ? QStringLiteral("Unknown error") : reason);
    TarvoMsg::console(text);
    TarvoMsg::message(TarvoMsg::MsgWarning, text);
}

// The formats offered in the file dialog, in its order.
const char *const offeredFormats = "png, jpg, svg, pdf, bmp, tif";

// The suffix of a filter such as "Portable Network Graphics (*.png)"; empty
// for "All Files (*)" or no filter.
QString suffixOfFilter(const QString &filter)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)\\)")).match(filter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// Renders the plot as an svg or pdf document of the plot's pixel size at
// 85 dots per inch; false, and no file, when nothing could be written (the
// reason in *error).
bool writeDocument(QwtPlot *plot, const QString &name, const QString &suffix, QString *error)
{
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("pdf")) {
        *error = QStringLiteral("not a document format");
        return false;
    }
    const QSizeF sizeMM = QSizeF(plot->size()) * 25.4 / documentDpi;
    const QSizeF size = sizeMM / 25.4 * documentDpi;
    if (size.isEmpty()) {
        *error = QStringLiteral("the plot has no size");
        return false;
    }
    const QRectF documentRect(QPointF(0.0, 0.0), size);
    QString title = plot->title().text();
    if (title.isEmpty())
        title = QStringLiteral("Plot Document");

    QwtPlotRenderer renderer;
    return writeFileSafely(name, [&](QIODevice &file) {
        bool painted = false;
        if (suffix == QLatin1String("svg")) {
            QSvgGenerator generator;
            generator.setTitle(title);
            generator.setOutputDevice(&file);
            generator.setResolution(documentDpi);
            // The size in millimetres, the drawing in the plot's pixels.
            generator.setSize(size.toSize());
            generator.setViewBox(documentRect);
            QPainter painter;
            if (painter.begin(&generator)) {
                renderer.render(plot, &painter, documentRect);
                painted = painter.end();
            }
        } else {
            QPdfWriter writer(&file);
            writer.setTitle(title);
            writer.setResolution(documentDpi);
            writer.setPageSize(QPageSize(sizeMM, QPageSize::Millimeter, QString(),
                                         QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (painter.begin(&writer)) {
                renderer.render(plot, &painter, documentRect);
                painted = painter.end();
            }
        }
        return painted;
    }, error);
}

// A file that could not be written, and why.
struct NotWritten
{
    QString name;
    QString reason;
};

void reportNotWritten(const QVector<NotWritten> &failures)
{
    for (const NotWritten &f : failures)
        reportNotWritten(f.name, f.reason);
}

// Asks for the file (with `ask`; else `defaultFileName` is taken as it
// stands) and checks that the plot can be written under that name: the
// name, completed with the suffix of the chosen filter, and its suffix in
// lower case in *suffix; empty when nothing is to be written (cancelled,
// declined, or a name that names no format, which is reported).  Every
// question of an export is asked here, before the plot is drawn for it.
QString chooseExportFile(const QString &defaultFileName, bool ask, QString *suffixOut)
{
    QString name = defaultFileName;
    QString filter;
    if (ask) {
        name = TarvoDialogs::getSaveFileName(
            nullptr, QStringLiteral("Choose File"), defaultFileName,
            QStringLiteral("Portable Network Graphics (*.png)") + QStringLiteral(";;JPEG (*.jpg)")
                + QStringLiteral(";;Scalable Vector Graphics (*.svg)")
                + QStringLiteral(";;Portable Document Format (*.pdf)")
                + QStringLiteral(";;Bitmap (*.bmp)")
                + QStringLiteral(";;Tagged Image File Format (*.tif)")
                + QStringLiteral(";;All Files (*)"),
            &filter);
    }
    name = name.trimmed();
    if (name.isEmpty())
        return QString();

    QString suffix = QFileInfo(name).suffix().toLower();
    // A name without a suffix gets the one of the chosen filter; the
    // dialog asked about replacing the name as typed, so a file of the
    // completed name is not replaced without asking.
    if (suffix.isEmpty()) {
        const QString fromFilter = suffixOfFilter(filter);
        if (fromFilter.isEmpty()) {
            reportNotWritten(name, QStringLiteral("the name has no suffix that tells the file type "
                                                  "(%1)").arg(QLatin1String(offeredFormats)));
            return QString();
        }
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        name += QLatin1Char('.') + fromFilter;
        suffix = fromFilter;
        if (ask && QFileInfo::exists(name)
            && !TarvoMsg::askYesNo(nullptr, QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                                .arg(QDir::toNativeSeparators(name))))
            return QString();
    }
    // Qt 5 has no PostScript output, so the format is not offered; a
    // name typed with it is told so before anything is asked.
    if (suffix == QLatin1String("ps")) {
        reportNotWritten(name, QStringLiteral("PostScript is not offered. Export as PDF (*.pdf) "
                                              "and convert that file if PostScript is needed."));
        return QString();
    }
    const bool document = suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
    if (!document && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
        reportNotWritten(name, QStringLiteral("\"%1\" is not a file type the plot can be written as "
                                              "(%2)")
                                   .arg(suffix, QLatin1String(offeredFormats)));
        return QString();
    }
    if (ask && (suffix == QLatin1String("bmp") || suffix == QLatin1String("tif"))
        && !TarvoMsg::askYesNo(
            nullptr, QStringLiteral("BMP/TIFF might get large, PS might get huge! Continue?")))
        return QString();
    *suffixOut = suffix;
    return name;
}

// Writes the plot at its present size to `name` (a name checked by
// chooseExportFile, with its suffix), and a thumbnail when one is named.
// Shows and asks nothing: what could not be written is returned.
QVector<NotWritten> writePlotFile(QwtPlot *plot, const QString &name, const QString &suffix,
                                  const QString &thumbnailName)
{
    QVector<NotWritten> failures;
    const bool document = suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
    QString error;
    const bool written = document ? writeDocument(plot, name, suffix, &error)
                                  : writeRaster(plot->grab(), name, &error);
    if (!written)
        failures.append({name, error});

    if (!thumbnailName.isEmpty()) {
        const QPixmap full = plot->grab();
        const QPixmap thumbnail =
            full.scaled(int(full.width() * 0.3), int(full.height() * 0.3), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
        QString thumbnailError;
        if (!writeRaster(thumbnail, thumbnailName, &thumbnailError))
            failures.append({thumbnailName, thumbnailError});
    }
    return failures;
}

// Gives the plot the export geometry while it lives, its layout switched
// off so that no event hands the plot back to it; puts the plot back to
// its geometry and switches the layout on again when it ends.
//
// A panner shows its picture of the canvas over the canvas while its
// button is held; with panning on the right button, the right click whose
// menu started the export holds it until the export is done.  That picture
// has the size on screen, so it is hidden while the plot has the export
// size, and shown again with the plot at its place.
class ExportSize
{
public:
    ExportSize(QwtPlot *plot, const QRect &geometry)
        : m_plot(plot), m_before(plot->geometry())
    {
        if (QWidget *parent = plot->parentWidget())
            m_layout = parent->layout();
        if (m_layout) {
            m_layoutWasOn = m_layout->isEnabled();
            m_layout->setEnabled(false);
        }
        if (QWidget *canvas = plot->canvas()) {
            for (QwtPanner *panner :
                 canvas->findChildren<QwtPanner *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (panner->isVisible()) {
                    panner->hide();
                    m_shownPanners << panner;
                }
            }
        }
        plot->setGeometry(geometry);
    }
    ~ExportSize()
    {
        if (m_plot)
            m_plot->setGeometry(m_before);
        for (const QPointer<QwtPanner> &panner : m_shownPanners) {
            if (panner)
                panner->show();
        }
        if (m_layout && m_layoutWasOn)
            m_layout->setEnabled(true);
    }
    ExportSize(const ExportSize &) = delete;
    ExportSize &operator=(const ExportSize &) = delete;

private:
    QPointer<QwtPlot> m_plot;
    QRect m_before;
    QList<QPointer<QwtPanner>> m_shownPanners;
    QPointer<QLayout> m_layout;
    bool m_layoutWasOn = false;
};

// What the plot shows on screen: which items are shown, and where each
// marker (labels above all) stands with which text and alignment.  Given
// back after an export, so that the view is the one before it, also where
// the labels shown had been placed at an earlier step (label placement that
// waits between steps leaves them so).
//
// Only the items recorded that are still there are given back.  An item
// taken off the plot (deleted) is no longer one of them, and an item put on
// the plot since is a new one, whatever address it has (a new item may take
// the place of a deleted one in memory).  What the redraw for the screen
// makes anew stands as it makes it: the selection's outlines are drawn by a
// new item at every redraw.  What the drawing at the export size made first
// and the screen had not (labels and arrows made when first needed) was not
// shown before, and is hidden.
class ShownItems
{
public:
    explicit ShownItems(QwtPlot *plot) : m_plot(plot)
    {
        const QwtPlotItemList &items = plot->itemList();
        m_states.reserve(items.size());
        for (QwtPlotItem *item : items) {
            State state;
            state.visible = item->isVisible();
            if (item->rtti() == QwtPlotItem::Rtti_PlotMarker) {
                const auto *marker = static_cast<const QwtPlotMarker *>(item);
                state.marker = true;
                state.value = marker->value();
                state.label = marker->label();
            }
            m_states.insert(item, state);
        }
        QObject::connect(plot, &QwtPlot::itemAttached, &m_watch,
                         [this](QwtPlotItem *item, bool on) { changed(item, on); });
    }
    ShownItems(const ShownItems &) = delete;
    ShownItems &operator=(const ShownItems &) = delete;

    // The drawing for the screen begins: the items it makes are its own.
    void screenRedraw() { m_forScreen = true; }

    void restore()
    {
        if (!m_plot)
            return;
        for (QwtPlotItem *item : m_plot->itemList()) {
            const auto it = m_states.constFind(item);
            if (it == m_states.constEnd()) {
                if (m_forExport.contains(item) && item->isVisible())
                    item->setVisible(false);
                continue;
            }
            const State &state = it.value();
            if (state.marker && item->rtti() == QwtPlotItem::Rtti_PlotMarker) {
                auto *marker = static_cast<QwtPlotMarker *>(item);
                if (marker->value() != state.value)
                    marker->setValue(state.value);
                if (!(marker->label() == state.label))
                    marker->setLabel(state.label);
            }
            if (item->isVisible() != state.visible)
                item->setVisible(state.visible);
        }
    }

private:
    // An item put on or taken off the plot is none of those recorded.
    void changed(QwtPlotItem *item, bool on)
    {
        m_states.remove(item);
        m_forExport.remove(item);
        if (on && !m_forScreen)
            m_forExport.insert(item);
    }

    struct State
    {
        bool visible = false;
        bool marker = false;
        QPointF value;
        QwtText label;
    };
    QPointer<QwtPlot> m_plot;
    QHash<const QwtPlotItem *, State> m_states;
    // Put on the plot while it was drawn at the export size, and there since.
    QSet<const QwtPlotItem *> m_forExport;
    bool m_forScreen = false;
    // Receives the plot's news of items; goes first.
    QObject m_watch;
};

} // namespace

ExportDialogGuard::ExportDialogGuard(ExportDialogRunner runner)
    : m_previous(std::move(currentRunner()))
{
    currentRunner() = std::move(runner);
}

ExportDialogGuard::~ExportDialogGuard()
{
    currentRunner() = std::move(m_previous);
}

void askExportWidth(NetUpdate *engine, QString fileBase)
{
    guardedEntry("askExportWidth", [&] {
        QwtPlot *qwt = engine->plot->plot;
        auto *dialog = new QDialog(engine->plot);
        dialog->setWindowTitle(QStringLiteral("Specify Width [Pixel]"));
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLabel(
            QStringLiteral("Width [pixel] of plot (max. 20,000 memory-dependent,\n"
                           "default is current width): "),
            dialog));
        auto *edit = new QLineEdit(QString::number(qwt->width()), dialog);
        layout->addWidget(edit);
        auto *buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

        const int result = runDialog(dialog);
        const QString text = edit->text();
        delete dialog;
        if (result != QDialog::Accepted)
            return;
        bool ok = false;
        int width = text.toInt(&ok);
        if (!ok)
            width = 0;
        width = qMax(qMin(width, 20000), 10);
        exportPlotAtWidth(engine, fileBase, QString(), width, true);
    });
}

void exportPlotAtWidth(NetUpdate *engine, QString fileBase, QString thumbnailName, int width,
                       bool ask)
{
    guardedEntry("exportPlotAtWidth", [&] {
        if (width <= 0) {
            TarvoMsg::info(QStringLiteral("Specified width not possible!"));
            return;
        }
        // Every question comes first: a dialog's event loop lets the plot's
        // layout put the plot back to its place, so the plot must not have
        // the export size while one runs.
        QString suffix;
        const QString name = chooseExportFile(fileBase, ask, &suffix);
        if (name.isEmpty())
            return;

        QwtPlot *qwt = engine->plot->plot;
        const QRect before = qwt->geometry();
        // The height keeps the aspect ratio, computed in single precision.
        int height = before.height();
        if (before.width() > 0) {
            const float h = float(before.height()) / float(before.width()) * float(width);
            height = int(qMin(h, 1e6f));
        }
        auto redraw = [&] {
            engine->updatePlot(false, 0, 0);
            // The labels are placed for the size drawn whatever the "wait"
            // rule of interactive steps says: an export and the view given
            // back after it are no such steps.
            engine->lastPixtestTime = -1;
            engine->pixtest(-1, true);
            qwt->replot();
        };
        ShownItems shown(qwt);
        QVector<NotWritten> failures;
        {
            // The layout leaves the plot at the export size until it is
            // written, whatever events arrive meanwhile; the plot gets its
            // place back on every way out.
            ExportSize exportSize(qwt, QRect(before.topLeft(), QSize(width, height)));
            redraw();
            failures = writePlotFile(qwt, name, suffix, thumbnailName);
        }
        shown.screenRedraw();
        redraw();
        shown.restore();
        qwt->replot();
        reportNotWritten(failures);
    });
}

void exportPlot(QwtPlot *plot, QString defaultFileName, QString thumbnailName, bool ask)
{
    guardedEntry("exportPlot", [&] {
        QString suffix;
        const QString name = chooseExportFile(defaultFileName, ask, &suffix);
        if (name.isEmpty())
            return;
        reportNotWritten(writePlotFile(plot, name, suffix, thumbnailName));
    });
}

bool writeRaster(const QPixmap &pixmap, const QString &name, QString *error)
{
    // The format Qt derives from a name is that of its suffix.
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    if (format.isEmpty()) {
        if (error)
            *error = QStringLiteral("the name has no suffix that tells the image format");
        return false;
    }
    return writeRaster(pixmap, name, format, error);
}

bool writeRaster(const QPixmap &pixmap, const QString &name, const QByteArray &format,
                 QString *error)
{
    if (pixmap.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to write");
        return false;
    }
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an image format that can be written")
                         .arg(QString::fromLatin1(format));
        return false;
    }
    return writeFileSafely(
        name, [&](QIODevice &file) { return pixmap.save(&file, format.constData()); }, error);
}

bool isSegmentVisible(const QwtPlot *plot, double x1, double y1, double x2, double y2)
{
    const QwtScaleDiv &x = plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &y = plot->axisScaleDiv(QwtPlot::yLeft);
    if (x1 > x.upperBound() && x2 > x.upperBound())
        return false;
    if (x1 < x.lowerBound() && x2 < x.lowerBound())
        return false;
    if (y1 > y.upperBound() && y2 > y.upperBound())
        return false;
    if (y1 < y.lowerBound() && y2 < y.lowerBound())
        return false;
    return true;
}
