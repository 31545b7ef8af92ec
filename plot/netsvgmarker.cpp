#include "netsvgmarker.h"

#include "netsvgstore.h"

#include "services/svgsafety.h"

#include <qwt_scale_map.h>

#include <QCoreApplication>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTransform>

#include <cmath>
#include <map>

namespace {

// A rendered symbol: drawing, size, angle in whole degrees, render hints.
struct PictureKey
{
    const QSvgRenderer *drawing;
    int quarterPixels;
    int degrees;
    int hints;
    bool operator==(const PictureKey &o) const
    {
        return drawing == o.drawing && quarterPixels == o.quarterPixels && degrees == o.degrees
               && hints == o.hints;
    }
};

uint qHash(const PictureKey &k, uint seed = 0)
{
    return ::qHash(quintptr(k.drawing), seed) ^ ::qHash(k.quarterPixels * 367 + k.degrees, seed)
           ^ uint(k.hints);
}

// Symbols painted so far, as pictures with the symbol's centre in their
// middle.  A plot shows few files at few sizes, so the store stays small;
// it is emptied when it grows beyond bound all the same.
QHash<PictureKey, QPixmap> &pictures()
{
    static QHash<PictureKey, QPixmap> store;
    return store;
}
const int maxPictures = 4096;

// Parsed drawings by file, one per file and process.  Emptied when the
// application object goes, so no renderer outlives the GUI.
std::map<QString, std::shared_ptr<QSvgRenderer>> &parsedFiles()
{
    static std::map<QString, std::shared_ptr<QSvgRenderer>> files;
    static const bool cleanupAdded = [] {
        qAddPostRoutine([] {
            pictures().clear();
            parsedFiles().clear();
        });
        return true;
    }();
    Q_UNUSED(cleanupAdded);
    return files;
}

// Draws the whole drawing (its default size) into the 50 x 50 box of the
// painter's coordinates.
void renderBox(QSvgRenderer &drawing, QPainter *painter)
{
    drawing.setViewBox(QRectF(QPointF(0.0, 0.0), QSizeF(drawing.defaultSize())));
    drawing.render(painter, QRectF(0.0, 0.0, 50.0, 50.0));
}

// The parsed drawing of `file`, or null when the file cannot be read (not
// remembered, so the next request reads it again).
std::shared_ptr<QSvgRenderer> parsedFile(const QString &file)
{
    auto &files = parsedFiles();
    const auto found = files.find(file);
    if (found != files.end())
        return found->second;
    const QByteArray &stored = NetSVGStore.get(file);
    if (NetSVGStore.lastLoadFailed)
        return nullptr;
    // The drawing is drawn from its own contents: a picture or a shape it
    // names by file is left out, and told (the renderer would open it).
    const QByteArray contents = selfContainedPicture(stored, file);
    auto renderer = std::make_shared<QSvgRenderer>(contents);
    files.emplace(file, renderer);
    return renderer;
}

} // namespace

NetSVGMarker::NetSVGMarker() = default;

NetSVGMarker::~NetSVGMarker() = default;

QRectF NetSVGMarker::boundingRect() const
{
    return m_box;
}

bool NetSVGMarker::setSymbol(const QString &file)
{
    if (file == symbolFile)
        return true;
    symbolFile = file;
    m_box = QRectF(0.0, 0.0, 50.0, 50.0);
    m_renderer = parsedFile(file);
    const bool ok = m_renderer && m_renderer->isValid();
    itemChanged();
    return ok;
}

void NetSVGMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &) const
{
    if (!m_renderer || !m_renderer->isValid())
        return;
    const QSize defaultSize = m_renderer->defaultSize();
    if (defaultSize.isEmpty())
        return;

    const QPointF pos(xMap.transform(position.x()), yMap.transform(position.y()));
    double angle = 0.0;
    if (rotationMode != 0) {
        const QPointF p1(xMap.transform(endPoint1.x()), yMap.transform(endPoint1.y()));
        const QPointF p2(xMap.transform(endPoint2.x()), yMap.transform(endPoint2.y()));
        angle = std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / M_PI;
        if (rotationMode == -1)
            angle += 180.0;
        else if (rotationMode != 1)
            angle += rotationMode;
    }

    // A rasterising painter that only shifts by whole pixels gets the
    // symbol as a stored picture of its file, size and angle (in whole
    // degrees), centred on the whole pixel nearest to the position: a
    // picture is painted once instead of the drawing at every paint.
    const QTransform &t = painter->transform();
    const QPaintEngine *engine = painter->paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && t.type() <= QTransform::TxTranslate
        && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) && size > 0.0 && size <= 400.0) {
        int degrees = int(std::lround(angle)) % 360;
        if (degrees < 0)
            degrees += 360;
        const PictureKey key{m_renderer.get(), int(std::lround(size * 4.0)), degrees, int(painter->renderHints())};
        auto &store = pictures();
        auto found = store.constFind(key);
        if (found == store.constEnd()) {
            if (store.size() >= maxPictures)
                store.clear();
            // Room for the box turned by any angle, an even side so that
            // the centre falls on a pixel corner.
            const int side = 2 * (int(std::ceil(size * 0.7072)) + 1);
            QPixmap picture(side, side);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHints(painter->renderHints());
            p.translate(side / 2, side / 2);
            p.scale(size / 50.0, size / 50.0);
            p.rotate(degrees);
            p.translate(-25.0, -25.0);
            renderBox(*m_renderer, &p);
            p.end();
            found = store.insert(key, picture);
        }
        const int half = found->width() / 2;
        painter->drawPixmap(int(std::lround(pos.x())) - half, int(std::lround(pos.y())) - half, *found);
        return;
    }

    const QTransform saved = painter->transform();
    painter->translate(pos);
    painter->scale(size / 50.0, size / 50.0);
    painter->rotate(angle);
    painter->translate(-25.0, -25.0);
    renderBox(*m_renderer, painter);
    painter->setTransform(saved);
}
