#include "plot/figurestore.h"

#include "services/picturebound.h"
#include "services/tarvomsg.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Sizes of one figure kept as drawn (the zoom goes back and forth), and
// the bytes they may take besides the newest.
constexpr int keptDrawnSizes = 3;
constexpr qint64 keptDrawnBytes = qint64(64) << 20;

qint64 bytesOf(const QPixmap &pixmap)
{
    return qint64(pixmap.width()) * pixmap.height() * 4;
}

FileCheck refusal(FileCheck::Kind kind, const QString &words)
{
    FileCheck c;
    c.kind = kind;
    c.words = words;
    return c;
}

// The size of a figure drawn without growth: its own, a side replaced by
// the one asked for.
QSize baseSize(const QSize &own, const QSize &asked)
{
    return QSize(asked.width() >= 0 ? asked.width() : own.width(),
                 asked.height() >= 0 ? asked.height() : own.height());
}

} // namespace

QSize drawnFigureSize(const QSize &base, double factor)
{
    const auto grown = [factor](int side) { return int(qBound(0.0, std::floor(side * factor), 1e6)); };
    return boundedDrawnSize(QSize(grown(base.width()), grown(base.height())));
}

void FigureSymbol::renderSymbols(QPainter *painter, const QPointF *points, int numPoints) const
{
    const QPixmap &picture = pixmap();
    QSize size = this->size().isEmpty() ? picture.size() : this->size();
    const QTransform transform = painter->transform();
    if (transform.isScaling())
        size = transform.mapRect(QRect(QPoint(0, 0), size)).size();
    const QPointF pin = isPinPointEnabled() ? pinPoint() : QPointF(0.5 * size.width(), 0.5 * size.height());
    painter->resetTransform();
    for (int i = 0; i < numPoints; ++i) {
        const QPointF at = transform.map(points[i]) - pin;
        // Scaled by the paint engine into the target: only what is painted
        // is made.
        painter->drawPixmap(QRect(at.toPoint(), size), picture);
    }
    painter->setTransform(transform);
}

const qint64 FigureStore::defaultBudget = 2 * (maxPictureBytes / 4);

struct FigureStore::Figure
{
    FileCheck check;                        // readable, or why it is not drawn
    QSize base;                             // the size drawn without growth
    QPixmap kept;                           // a picture: decoded at the largest size drawn, at most its own
    std::unique_ptr<QSvgRenderer> drawing;  // a drawing: rendered at each size
    std::vector<std::pair<QSize, QPixmap>> drawn; // the last sizes drawn, newest last
};

FigureStore::FigureStore() : m_budget(defaultBudget) {}

FigureStore::~FigureStore() = default;

void FigureStore::clear()
{
    m_figures.clear();
    m_told.clear();
    m_spent = 0;
}

bool FigureStore::firstTelling(const QString &what)
{
    if (m_told.contains(what))
        return false;
    m_told.insert(what);
    return true;
}

void FigureStore::tellRefused(const QString &path, const FileCheck &check)
{
    if (!firstTelling(path))
        return;
    // In the warning after the opening while one is read (also a file that
    // is not there: the network names it to be drawn), on the console too.
    noteNamedFile(path, check);
    TarvoMsg::console(QStringLiteral("Could not read figure.file ") + path + QStringLiteral(": it ") + check.words);
}

FigureStore::Figure &FigureStore::entry(const QString &path, const QSize &asked, double factor, double largest)
{
    const QString key = QStringLiteral("%1\n%2\n%3\n%4").arg(path).arg(asked.width()).arg(asked.height()).arg(largest);
    if (auto found = m_figures.value(key))
        return *found;
    auto figure = std::make_shared<Figure>();
    m_figures.insert(key, figure);

    // Read through the door: a pipe of that name never blocks the drawing,
    // and a file too large for a figure is not read.
    QByteArray bytes;
    // A file that is not there is told too (the door leaves that to its
    // callers); an embedded file (":/...") is opened by the door alone.
    FileCheck why = path.startsWith(QLatin1Char(':')) ? FileCheck() : checkFile(path);
    if (why.readable() && readWholeFile(path, bytes, &why)) {
        // Examined once: an SVG drawing is made self-contained here, and that
        // drawing is what the renderer gets.
        const PictureExam exam = examinePicture(bytes, path);
        // Its decoding is paid from the opening's budget.
        const auto pay = [this](qint64 pixels) {
            if (m_spent + pixels > m_budget)
                return refusal(FileCheck::TooLarge,
                               QStringLiteral("is refused: the figures of this opening reached their "
                                              "decoding budget of %1 million pixels, so it is not decoded")
                                   .arg(m_budget / 1000000));
            m_spent += pixels;
            return FileCheck();
        };
        if (!exam.check.readable()) {
            why = exam.check;
        } else if (exam.drawing) {
            // Rendered at the size drawn now; the pictures it holds are
            // decoded at their own size when it is parsed, once.
            figure->base = baseSize(exam.size, asked);
            QSize now = drawnFigureSize(figure->base, factor);
            if (now.isEmpty())
                now = QSize(1, 1);
            why = pay(qint64(now.width()) * now.height() + exam.heldBytes / 4);
            if (why.readable()) {
                ++m_decodes;
                // The drawing as the examination made it self-contained: it
                // names nothing the renderer would open.
                auto renderer = std::make_unique<QSvgRenderer>(exam.bytes);
                if (renderer->isValid()) {
                    QImage image(now, QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(now)));
                    painter.end();
                    figure->drawing = std::move(renderer);
                    figure->drawn.emplace_back(now, QPixmap::fromImage(std::move(image)));
                } else {
                    why = refusal(FileCheck::Malformed, QStringLiteral("could not be decoded as a drawing"));
                }
            }
        } else {
            QSize own;
            // The picture is decoded straight at the largest size it is
            // drawn at, but never larger than its own: it is scaled up as it
            // is painted.
            const DecodeAt decodeAt = [&](const QSize &claimed, QSize &decoded) {
                own = claimed;
                const QSize largestDrawn = drawnFigureSize(baseSize(claimed, asked), largest);
                decoded = QSize(std::min(largestDrawn.width(), claimed.width()),
                                std::min(largestDrawn.height(), claimed.height()));
                if (decoded.isEmpty())
                    decoded = QSize(1, 1);
                return pay(qint64(claimed.width()) * claimed.height());
            };
            ++m_decodes;
            QImage image;
            if (decodeExamined(exam, path, image, &why, decodeAt)) {
                figure->base = baseSize(own, asked);
                // Converted in place to the pixmap's own format, so the
                // picture is held once, not copied on the way.
                if (image.hasAlphaChannel())
                    image.convertTo(QImage::Format_ARGB32_Premultiplied);
                figure->kept = QPixmap::fromImage(std::move(image));
            }
        }
    }
    figure->check = why;
    if (!why.readable())
        tellRefused(path, why);
    return *figure;
}

FigureStore::Drawn FigureStore::figure(const QString &path, const QSize &asked, double factor, double largest)
{
    Figure &f = entry(path, asked, factor, std::max(largest, factor));
    Drawn result;
    result.check = f.check;
    if (!f.check.readable())
        return result;
    result.base = f.base;
    result.drawn = drawnFigureSize(f.base, factor);
    if (result.drawn.isEmpty())
        return result;
    const auto same = std::find_if(f.drawn.begin(), f.drawn.end(),
                                   [&](const std::pair<QSize, QPixmap> &d) { return d.first == result.drawn; });
    if (same != f.drawn.end()) {
        result.pixmap = same->second;
        std::rotate(same, same + 1, f.drawn.end());
        return result;
    }
    if (!f.drawing) {
        // Shared, not copied: scaled to the size drawn as it is painted.
        result.pixmap = f.kept;
        return result;
    }
    QImage image(result.drawn.width(), result.drawn.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    f.drawing->render(&painter, QRectF(QPointF(0, 0), QSizeF(result.drawn)));
    painter.end();
    result.pixmap = QPixmap::fromImage(std::move(image));
    if (f.drawn.size() >= size_t(keptDrawnSizes))
        f.drawn.erase(f.drawn.begin());
    qint64 older = 0;
    for (const auto &d : f.drawn)
        older += bytesOf(d.second);
    while (!f.drawn.empty() && older > keptDrawnBytes) {
        older -= bytesOf(f.drawn.front().second);
        f.drawn.erase(f.drawn.begin());
    }
    f.drawn.emplace_back(result.drawn, result.pixmap);
    return result;
}
