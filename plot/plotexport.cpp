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
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <qwt_plot.h>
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
            engine->pixtest(-1, true);
            qwt->replot();
        };
        qwt->setGeometry(before.x(), before.y(), width, height);
        redraw();
        exportPlot(qwt, fileBase, thumbnailName, ask);
        qwt->setGeometry(before);
        redraw();
    });
}

void exportPlot(QwtPlot *plot, QString defaultFileName, QString thumbnailName, bool ask)
{
    guardedEntry("exportPlot", [&] {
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
            return;

        QString suffix = QFileInfo(name).suffix().toLower();
        // A name without a suffix gets the one of the chosen filter; the
        // dialog asked about replacing the name as typed, so a file of the
        // completed name is not replaced without asking.
        if (suffix.isEmpty()) {
            const QString fromFilter = suffixOfFilter(filter);
            if (fromFilter.isEmpty()) {
                reportNotWritten(name, QStringLiteral("the name has no suffix that tells the file type "
                                                      "(%1)").arg(QLatin1String(offeredFormats)));
                return;
            }
            if (name.endsWith(QLatin1Char('.')))
                name.chop(1);
            name += QLatin1Char('.') + fromFilter;
            suffix = fromFilter;
            if (ask && QFileInfo::exists(name)
                && !TarvoMsg::askYesNo(nullptr, QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                                    .arg(QDir::toNativeSeparators(name))))
                return;
        }
        // Qt 5 has no PostScript output, so the format is not offered; a
        // name typed with it is told so before anything is asked.
        if (suffix == QLatin1String("ps")) {
            reportNotWritten(name, QStringLiteral("PostScript is not offered. Export as PDF (*.pdf) "
                                                  "and convert that file if PostScript is needed."));
            return;
        }
        const bool document = suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
        if (!document && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
            reportNotWritten(name, QStringLiteral("\"%1\" is not a file type the plot can be written as "
                                                  "(%2)")
                                       .arg(suffix, QLatin1String(offeredFormats)));
            return;
        }
        if (ask && (suffix == QLatin1String("bmp") || suffix == QLatin1String("tif"))
            && !TarvoMsg::askYesNo(
                nullptr, QStringLiteral("BMP/TIFF might get large, PS might get huge! Continue?")))
            return;

        QString error;
        const bool written = document ? writeDocument(plot, name, suffix, &error)
                                      : writeRaster(plot->grab(), name, &error);
        if (!written)
            reportNotWritten(name, error);

        if (!thumbnailName.isEmpty()) {
            const QPixmap full = plot->grab();
            const QPixmap thumbnail =
                full.scaled(int(full.width() * 0.3), int(full.height() * 0.3),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QString error;
            if (!writeRaster(thumbnail, thumbnailName, &error))
                reportNotWritten(thumbnailName, error);
        }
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
