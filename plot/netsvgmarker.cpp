#include "netsvgmarker.h"

#include "netsvgstore.h"

#include <qwt_scale_map.h>

#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>

#include <cmath>
#include <map>

namespace {

// Parsed drawings by file, one per file and process.  Emptied when the
// application object goes, so no renderer outlives the GUI.
std::map<QString, std::shared_ptr<QSvgRenderer>> &parsedFiles()
{
    static std::map<QString, std::shared_ptr<QSvgRenderer>> files;
    static const bool cleanupAdded = [] {
        qAddPostRoutine([] { parsedFiles().clear(); });
        return true;
    }();
    Q_UNUSED(cleanupAdded);
    return files;
}

// The parsed drawing of `file`, or null when the file cannot be read (not
// remembered, so the next request reads it again).
std::shared_ptr<QSvgRenderer> parsedFile(const QString &file)
{
    auto &files = parsedFiles();
    const auto found = files.find(file);
    if (found != files.end())
        return found->second;
    const QByteArray &contents = NetSVGStore.get(file);
    if (NetSVGStore.lastLoadFailed)
        return nullptr;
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

    const QTransform saved = painter->transform();
    painter->translate(pos);
    painter->scale(size / 50.0, size / 50.0);
    painter->rotate(angle);
    painter->translate(-25.0, -25.0);
    // The whole drawing (its default size) fills the 50 x 50 box.
    m_renderer->setViewBox(QRectF(QPointF(0.0, 0.0), QSizeF(defaultSize)));
    m_renderer->render(painter, QRectF(0.0, 0.0, 50.0, 50.0));
    painter->setTransform(saved);
}
