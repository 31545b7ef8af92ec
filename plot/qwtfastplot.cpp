#include "qwtfastplot.h"

#include "netmarker.h"
#include "netsvgmarker.h"
#include "symbolmarker.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_item.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QApplication>
#include <QBackingStore>
#include <QDebug>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace {

// How an indexed item is drawn.
enum Kind : quint8 {
    Line,   // a plain two-point line: mapped, clipped and drawn here
    Symbol, // a marker with only a cached symbol: the shared picture of its look
    Other   // anything else: the item's own draw, with the painter saved
};

// Rounding of mapped points, as the library's point mapper rounds them.
// (Half away from zero; truncation is the same where a 64-bit integer holds
// the value and needs no library call.)
inline double roundedPixel(double v)
{
    if (v >= 0.0)
        return v < 4e15 ? double(qint64(v + 0.5)) : std::floor(v + 0.5);
    return v > -4e15 ? double(qint64(v - 0.5)) : std::ceil(v - 0.5);
}

// What makes two symbols paint the same cached picture.
struct LookKey
{
    int style;
    int width;
    int height;
    QRgb brushColor;
    int brushStyle;
    QRgb penColor;
    double penWidth;
    int penStyle;
    int penCap;
    int penJoin;
    double penMiter;
    bool penCosmetic;
    bool pinned;
    double pinX;
    double pinY;
    int cachePolicy;
    int hints;

    bool operator==(const LookKey &o) const
    {
        return style == o.style && width == o.width && height == o.height && brushColor == o.brushColor
               && brushStyle == o.brushStyle && penColor == o.penColor && penWidth == o.penWidth
               && penStyle == o.penStyle && penCap == o.penCap && penJoin == o.penJoin && penMiter == o.penMiter
               && penCosmetic == o.penCosmetic && pinned == o.pinned && pinX == o.pinX && pinY == o.pinY
               && cachePolicy == o.cachePolicy && hints == o.hints;
    }
};

struct LookHash
{
    std::size_t operator()(const LookKey &k) const noexcept
    {
        std::size_t h = 1469598103934665603ULL;
        auto mix = [&h](std::uint64_t v) {
            h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        mix(std::uint64_t(k.style));
        mix((std::uint64_t(k.width) << 32) ^ std::uint64_t(k.height));
        mix((std::uint64_t(k.brushColor) << 8) ^ std::uint64_t(k.brushStyle));
        mix((std::uint64_t(k.penColor) << 8) ^ std::uint64_t(k.penStyle));
        mix(std::hash<double>()(k.penWidth));
        mix(std::uint64_t(k.hints));
        return h;
    }
};

// The look of a symbol when its cached picture can be shared; false for
// symbols drawn some other way.
bool lookOf(const QwtSymbol &s, int hints, LookKey &key)
{
    if (typeid(s) != typeid(QwtSymbol))
        return false; // a subclass may draw otherwise
    if (s.style() <= QwtSymbol::NoSymbol || s.style() > QwtSymbol::Hexagon)
        return false;
    if (s.cachePolicy() == QwtSymbol::NoCache)
        return false;
    const QBrush &brush = s.brush();
    if (brush.style() > Qt::DiagCrossPattern || !brush.transform().isIdentity())
        return false;
    const QPen &pen = s.pen();
    if (pen.style() > Qt::DashDotDotLine || pen.brush().style() != Qt::SolidPattern)
        return false;
    key.style = int(s.style());
    key.width = s.size().width();
    key.height = s.size().height();
    key.brushColor = brush.color().rgba();
    key.brushStyle = int(brush.style());
    key.penColor = pen.color().rgba();
    key.penWidth = pen.widthF();
    key.penStyle = int(pen.style());
    key.penCap = int(pen.capStyle());
    key.penJoin = int(pen.joinStyle());
    key.penMiter = pen.miterLimit();
    key.penCosmetic = pen.isCosmetic();
    key.pinned = s.isPinPointEnabled();
    key.pinX = key.pinned ? s.pinPoint().x() : 0.0;
    key.pinY = key.pinned ? s.pinPoint().y() : 0.0;
    key.cachePolicy = int(s.cachePolicy());
    key.hints = hints;
    return true;
}

// The render hints a painter has while the stock plot draws an item.
// The library sets this hint beside Antialiasing (Qt no longer uses it).
const QPainter::RenderHint highQualityAntialiasing = QPainter::RenderHint(0x10);

int itemHints(int painterHints, bool antialiased)
{
    const int aa = int(QPainter::Antialiasing) | int(highQualityAntialiasing);
    return antialiased ? (painterHints | aa) : (painterHints & ~aa);
}

} // namespace

// One visible hooked item in the drawing index.
struct QwtFastPlot::Entry
{
    QwtPlotItem *item; // null once the entry is out of date
    QwtFastPlotHook *hook;
    double x0, y0, x1, y1; // Line: the two points; Symbol: the position; Other: the extent
    QPen pen;              // Line: the curve's pen
    double z;
    quint64 sequence;
    float margin; // pixels around the extent that the drawing may reach
    qint32 look;  // Symbol: index into looks
    Kind kind;
    bool antialiased;
    bool clip;    // Line: clip to the canvas as the curve does
    bool weed;    // Line: drop a repeated point as the curve does
    bool noCull;  // Other: extent unknown, always drawn
    quint8 xAxis;
    quint8 yAxis;
};

// The drawing index: the visible hooked items in drawing order, and the
// items without hook.
struct QwtFastPlot::Index
{
    struct Plain
    {
        QwtPlotItem *item;
        double z;
        quint64 sequence;
        // Visible (1) or hidden (0) at the last full paint, or attached
        // since (-1).
        qint8 painted = -1;
    };

    // The cached picture of one symbol look, as the symbol itself caches it.
    struct Look
    {
        QPixmap pixmap;
        QPoint offset; // of the picture's corner from the rounded position
        QSize size;    // the symbol's size
        int hints;
    };

    std::vector<QwtFastPlotHook *> hooks; // every attached hooked item (null: gone since)
    std::size_t emptyHooks = 0;           // null places in hooks
    std::size_t detached = 0;             // hooked items detached since the last full build
    std::vector<QwtFastPlotHook *> dirty; // changed since the last paint (entries may be null)
    bool rebuild = true;                  // the whole index is out of date
    std::vector<QwtFastPlot::Entry> entries; // [0, sorted) in drawing order, then the changed ones
    std::size_t sorted = 0;
    std::size_t dead = 0;
    std::vector<Plain> plain; // items without hook, in drawing order
    quint64 sequence = 0;
    std::vector<Look> looks;
    std::unordered_map<LookKey, int, LookHash> lookIndex;
    // One pen per distinct plain pen of the lines, so that the painter
    // recognises an unchanged pen at once.
    std::unordered_map<LookKey, QPen, LookHash> pens;
};

namespace {

inline bool drawsBefore(double za, quint64 sa, double zb, quint64 sb)
{
    return za < zb || (za == zb && sa < sb);
}

} // namespace

// --- hooks -------------------------------------------------------------------

void QwtFastPlotHook::hookTouched()
{
    m_labelExtent = -1.0f;
    if (m_fastPlot)
        m_fastPlot->hookTouched(this);
}

void QwtFastPlot::hookTouched(QwtFastPlotHook *hook)
{
    m_changedSincePaint = true;
    ++m_changes;
    Index &x = *m_index;
    if (x.rebuild || hook->m_dirtyIndex >= 0)
        return;
    hook->m_dirtyIndex = qint32(x.dirty.size());
    x.dirty.push_back(hook);
    // Past a quarter of all items, rebuilding everything is cheaper.
    if (x.dirty.size() > x.hooks.size() / 4 + 4096) {
        for (QwtFastPlotHook *h : x.dirty) {
            if (h)
                h->m_dirtyIndex = -1;
        }
        x.dirty.clear();
        x.dirty.shrink_to_fit();
        x.rebuild = true;
    }
}

// --- the canvas --------------------------------------------------------------

// The plot's canvas, which tells the plot whether it paints for the screen:
// into the window's backing store, rather than rendered into another device
// (QWidget::grab, QWidget::render); and when it has been polished.
class QwtFastPlot::Canvas : public QwtPlotCanvas
{
public:
    explicit Canvas(QwtFastPlot *plot) : QwtPlotCanvas(plot), m_plot(plot) {}

protected:
    bool event(QEvent *event) override
    {
        // The style polishes the widget while it handles these events (an
        // event filter sees them before the polish).
        const bool handled = QwtPlotCanvas::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            m_plot->holdCanvasBackground();
        return handled;
    }

    void paintEvent(QPaintEvent *event) override
    {
        QBackingStore *window = QWidget::backingStore();
        QPaintDevice *screen = window ? window->paintDevice() : nullptr;
        const bool forScreen = screen && !sharedPainter() && redirected(nullptr) == screen;
        const bool before = m_plot->m_paintingForScreen;
        m_plot->m_paintingForScreen = forScreen;
        QwtPlotCanvas::paintEvent(event);
        m_plot->m_paintingForScreen = before;
    }

private:
    QwtFastPlot *m_plot; // the parent
};

// --- the plot ----------------------------------------------------------------

QwtFastPlot::QwtFastPlot(QWidget *parent)
    : QwtPlot(parent), m_index(std::make_unique<Index>())
{
    // The base connects its own legend update here; with thousands of items
    // each legend change would walk them all.
    disconnect(this, &QwtPlot::legendDataChanged, nullptr, nullptr);
    connect(this, &QwtPlot::itemAttached, this, &QwtFastPlot::onItemAttached);
    // The canvas the base made, with the same settings, and telling
    // whether it paints for the screen.
    auto *own = new Canvas(this);
    own->setObjectName(QStringLiteral("QwtPlotCanvas"));
    setCanvas(own);
    qDebug() << "QwtFastPlot: plot optimizations enabled";
}

QwtFastPlot::~QwtFastPlot()
{
    qDebug() << "~QwtFastPlot()";
    disconnect(this, &QwtPlot::itemAttached, this, &QwtFastPlot::onItemAttached);
    // The base deletes the items after this part is gone: they must not
    // report to it any more.
    for (QwtFastPlotHook *hook : m_index->hooks) {
        if (!hook)
            continue;
        hook->m_fastPlot = nullptr;
        hook->m_entry = -1;
        hook->m_hookIndex = -1;
        hook->m_item = nullptr;
        hook->m_dirtyIndex = -1;
    }
    trackedItems.clear();
}

// Closes the places of detached items in the hook list.
void QwtFastPlot::compactHooks(Index &x)
{
    if (x.emptyHooks == 0)
        return;
    x.hooks.erase(std::remove(x.hooks.begin(), x.hooks.end(), nullptr), x.hooks.end());
    for (size_t h = 0; h < x.hooks.size(); ++h)
        x.hooks[h]->m_hookIndex = qint32(h);
    x.emptyHooks = 0;
}

void QwtFastPlot::onItemAttached(QwtPlotItem *item, bool on)
{
    if (!item)
        return;
    m_changedSincePaint = true;
    ++m_changes;
    if (item->testItemInterest(QwtPlotItem::ScaleInterest)) {
        if (on)
            trackedItems.append(item);
        else
            trackedItems.removeOne(item);
    }

    Index &x = *m_index;
    auto *hook = dynamic_cast<QwtFastPlotHook *>(item);
    if (on) {
        const quint64 sequence = ++x.sequence;
        if (hook) {
            hook->m_fastPlot = this;
            hook->m_item = item;
            hook->m_sequence = sequence;
            hook->m_entry = -1;
            hook->m_hookIndex = qint32(x.hooks.size());
            x.hooks.push_back(hook);
            hookTouched(hook);
        } else {
            // Attached items go after the items of equal z.
            const Index::Plain p{item, item->z(), sequence};
            const auto at = std::upper_bound(x.plain.begin(), x.plain.end(), p,
                                             [](const Index::Plain &a, const Index::Plain &b) {
                                                 return drawsBefore(a.z, a.sequence, b.z, b.sequence);
                                             });
            x.plain.insert(at, p);
        }
        return;
    }

    if (hook && hook->m_fastPlot == this) {
        // Many items going at once (a cleared registry): the index is built
        // afresh at the next paint instead of being mended item by item.
        if (!x.rebuild && ++x.detached > x.hooks.size() / 4 + 4096) {
            for (QwtFastPlotHook *h : x.dirty) {
                if (h)
                    h->m_dirtyIndex = -1;
            }
            x.dirty.clear();
            x.entries.clear();
            x.rebuild = true;
        }
        if (!x.rebuild) {
            if (hook->m_entry >= 0) {
                x.entries[size_t(hook->m_entry)].item = nullptr;
                ++x.dead;
            }
            if (hook->m_dirtyIndex >= 0)
                x.dirty[size_t(hook->m_dirtyIndex)] = nullptr;
        }
        // The hook's place stays empty until the index is built afresh.
        const size_t at = size_t(hook->m_hookIndex);
        if (at < x.hooks.size() && x.hooks[at] == hook) {
            x.hooks[at] = nullptr;
            ++x.emptyHooks;
        }
        if (x.emptyHooks > x.hooks.size() / 2 + 4096)
            compactHooks(x);
        hook->m_fastPlot = nullptr;
        hook->m_entry = -1;
        hook->m_hookIndex = -1;
        hook->m_item = nullptr;
        hook->m_dirtyIndex = -1;
    } else {
        const auto found = std::find_if(x.plain.begin(), x.plain.end(),
                                        [item](const Index::Plain &p) { return p.item == item; });
        if (found != x.plain.end())
            x.plain.erase(found);
    }
}

// The axis update of the library, on a plot that shows it only the tracked
// items: no item is scanned for automatic scaling (held off meanwhile), and
// only the tracked items receive their scale divisions.
void QwtFastPlot::updateAxesOfTrackedItems()
{
    bool autoScaled[axisCnt];
    for (int axis = 0; axis < axisCnt; ++axis) {
        autoScaled[axis] = axisAutoScale(axis);
        if (autoScaled[axis])
            setAxisAutoScale(axis, false);
    }

    // The item list is the plot's own storage; the library's update walks
    // it.  For the update it holds the tracked items only.
    auto &items = const_cast<QwtPlotItemList &>(itemList());
    QwtPlotItemList tracked = trackedItems;
    items.swap(tracked);
    updateAxes();
    items.swap(tracked);

    for (int axis = 0; axis < axisCnt; ++axis) {
        if (autoScaled[axis])
            setAxisAutoScale(axis, true);
    }
}

void QwtFastPlot::replot()
{
    // The library's replot with the axis update above.
    const bool doAutoReplot = autoReplot();
    setAutoReplot(false);

    updateAxesOfTrackedItems();

    // Changed axis labels may change the layout; settle it before painting
    // so that scales and canvas stay in step.
    QApplication::sendPostedEvents(this, QEvent::LayoutRequest);

    if (QWidget *c = canvas()) {
        if (!QMetaObject::invokeMethod(c, "replot", Qt::DirectConnection))
            c->update(c->contentsRect());
    }
    setAutoReplot(doAutoReplot);
}

// --- drawing -------------------------------------------------------------------

// Fills an index entry from the item's current state; false when the item
// is hidden.
bool QwtFastPlot::describe(QwtPlotItem *item, QwtFastPlotHook *hook, QPainter *painter, Index &x, Entry &e)
{
    if (!item->isVisible())
        return false;
    e.item = item;
    e.hook = hook;
    e.z = item->z();
    e.sequence = hook->m_sequence;
    e.antialiased = item->testRenderHint(QwtPlotItem::RenderAntialiased);
    e.xAxis = quint8(item->xAxis());
    e.yAxis = quint8(item->yAxis());
    e.margin = 0.0f;
    e.look = -1;
    e.kind = Other;
    e.clip = e.weed = e.noCull = false;
    e.x0 = e.y0 = e.x1 = e.y1 = 0.0;
    e.pen = QPen();

    if (item->rtti() == QwtPlotItem::Rtti_PlotCurve) {
        const auto *curve = static_cast<const QwtPlotCurve *>(item);
        const QwtSymbol *symbol = curve->symbol();
        const bool symbols = symbol && symbol->style() != QwtSymbol::NoSymbol;
        const bool fill = curve->brush().style() != Qt::NoBrush && curve->brush().color().alpha() > 0;
        const bool fitted = curve->testCurveAttribute(QwtPlotCurve::Fitted) && curve->curveFitter();
        if (typeid(*item) == typeid(QwtFastCurve) && curve->style() == QwtPlotCurve::Lines && !symbols
            && !fill && !fitted && curve->dataSize() == 2) {
            const QPointF a = curve->sample(0), b = curve->sample(1);
            e.kind = Line;
            e.x0 = a.x();
            e.y0 = a.y();
            e.x1 = b.x();
            e.y1 = b.y();
            // Equal plain pens share one pen of the index.
            const QPen &pen = curve->pen();
            if (pen.style() <= Qt::DashDotDotLine && pen.brush().style() == Qt::SolidPattern) {
                LookKey key{};
                key.penColor = pen.color().rgba();
                key.penWidth = pen.widthF();
                key.penStyle = int(pen.style());
                key.penCap = int(pen.capStyle());
                key.penJoin = int(pen.joinStyle());
                key.penMiter = pen.miterLimit();
                key.penCosmetic = pen.isCosmetic();
                e.pen = x.pens.emplace(key, pen).first->second;
            } else {
                e.pen = pen;
            }
            e.margin = float(std::max(1.0, e.pen.widthF()) + 2.0);
            e.clip = curve->testPaintAttribute(QwtPlotCurve::ClipPolygons);
            e.weed = curve->testPaintAttribute(QwtPlotCurve::FilterPoints);
            return true;
        }
        if (fill || curve->dataSize() == 0) {
            e.noCull = true; // a fill reaches its baseline
            return true;
        }
        const QRectF r = curve->boundingRect();
        e.x0 = r.left();
        e.y0 = r.top();
        e.x1 = r.right();
        e.y1 = r.bottom();
        double m = std::max(1.0, curve->pen().widthF()) + 2.0;
        if (symbols) {
            const QRect br = symbol->boundingRect();
            m += std::max(std::abs(br.left()), std::abs(br.right()))
                 + std::max(std::abs(br.top()), std::abs(br.bottom()));
        }
        e.margin = float(m);
        return true;
    }

    if (item->rtti() == QwtPlotItem::Rtti_PlotMarker) {
        const auto *marker = static_cast<const QwtPlotMarker *>(item);
        if (marker->lineStyle() != QwtPlotMarker::NoLine) {
            e.noCull = true;
            return true;
        }
        e.x0 = e.x1 = marker->xValue();
        e.y0 = e.y1 = marker->yValue();
        const auto *arrow = dynamic_cast<const NetMarker *>(item);
        const QwtSymbol *symbol = arrow ? arrow->symbol() : markerSymbol(marker);
        if (hook->m_labelExtent < 0.0f) {
            const QwtText label = marker->label();
            if (label.isEmpty()) {
                hook->m_labelExtent = 0.0f;
            } else {
                const QFont font = label.testPaintAttribute(QwtText::PaintUsingTextFont) ? label.font()
                                                                                          : painter->font();
                const QSizeF size = label.textSize(font);
                const double frame = label.borderPen().widthF() + label.borderRadius() + 4.0;
                hook->m_labelExtent = float(size.width() + size.height() + 2.0 * frame);
            }
        }
        const bool labelled = hook->m_labelExtent > 0.0f;
        LookKey key;
        if ((typeid(*item) == typeid(QwtFastMarker) || typeid(*item) == typeid(SymbolMarker)) && !labelled && symbol
            && lookOf(*symbol, itemHints(int(painter->renderHints()), e.antialiased), key)) {
            auto found = x.lookIndex.find(key);
            if (found == x.lookIndex.end()) {
                QwtSymbol shared(symbol->style(), symbol->brush(), symbol->pen(), symbol->size());
                shared.setPinPoint(symbol->pinPoint(), symbol->isPinPointEnabled());
                shared.setCachePolicy(symbol->cachePolicy());
                // Drawn once onto a clear picture of its box, the symbol
                // leaves exactly its own cached picture there.
                const QRect br = shared.boundingRect();
                QPixmap picture = QwtPainter::backingStore(nullptr, br.size());
                picture.fill(Qt::transparent);
                {
                    QPainter p(&picture);
                    p.setRenderHints(QPainter::RenderHints(key.hints));
                    shared.drawSymbol(&p, QPointF(-br.left(), -br.top()));
                }
                x.looks.push_back({picture, br.topLeft(), symbol->size(), key.hints});
                found = x.lookIndex.emplace(key, int(x.looks.size() - 1)).first;
            }
            e.kind = Symbol;
            e.look = found->second;
            return true;
        }
        double m = 2.0;
        if (symbol && symbol->style() != QwtSymbol::NoSymbol) {
            const QRect br = symbol->boundingRect();
            m += std::max(std::abs(br.left()), std::abs(br.right()))
                 + std::max(std::abs(br.top()), std::abs(br.bottom()));
            // A turned symbol reaches its diagonal.
            m *= 1.5;
        }
        if (labelled)
            m += hook->m_labelExtent + marker->spacing();
        e.margin = float(m);
        return true;
    }

    e.noCull = true;
    return true;
}

void QwtFastPlot::drawItems(QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[axisCnt]) const
{
    // Only a rasterising painter without scaling or turning paints cached
    // symbols and rounded points; anything else gets the stock drawing.
    const QPaintEngine *engine = painter->paintEngine();
    const QTransform &transform = painter->transform();
    if (!engine || engine->type() != QPaintEngine::Raster || transform.isScaling() || transform.isRotating()
        || !QwtPainter::roundingAlignment(painter)) {
        QwtPlot::drawItems(painter, canvasRect, maps);
        return;
    }

    Index &x = *m_index;

    // Bring the index up to date.
    const int painterHints = int(painter->renderHints());
    auto place = [&](QwtFastPlotHook *hook) {
        Entry e;
        if (!describe(hook->m_item, hook, painter, x, e)) {
            hook->m_entry = -1;
            return;
        }
        hook->m_entry = qint32(x.entries.size());
        x.entries.push_back(std::move(e));
    };
    auto inOrder = [](const Entry &a, const Entry &b) { return drawsBefore(a.z, a.sequence, b.z, b.sequence); };
    auto sortFrom = [&](size_t from) {
        std::sort(x.entries.begin() + std::ptrdiff_t(from), x.entries.end(), inOrder);
        for (size_t i = from; i < x.entries.size(); ++i) {
            if (x.entries[i].item) // a dead entry's hook lives on elsewhere
                x.entries[i].hook->m_entry = qint32(i);
        }
    };
    auto rebuildAll = [&]() {
        for (QwtFastPlotHook *h : x.dirty) {
            if (h)
                h->m_dirtyIndex = -1;
        }
        x.dirty.clear();
        x.entries.clear();
        // Pens and looks no item uses any more go with the old entries.
        x.pens.clear();
        x.looks.clear();
        x.lookIndex.clear();
        compactHooks(x);
        for (QwtFastPlotHook *hook : x.hooks)
            place(hook);
        sortFrom(0);
        x.sorted = x.entries.size();
        x.dead = 0;
        x.rebuild = false;
    };
    if (x.rebuild) {
        rebuildAll();
    } else if (!x.dirty.empty()) {
        for (QwtFastPlotHook *hook : x.dirty) {
            if (!hook)
                continue;
            hook->m_dirtyIndex = -1;
            if (hook->m_entry >= 0) {
                x.entries[size_t(hook->m_entry)].item = nullptr;
                ++x.dead;
            }
            place(hook);
        }
        x.dirty.clear();
        if (x.dead + (x.entries.size() - x.sorted) > x.sorted / 8 + 1024)
            rebuildAll();
        else
            sortFrom(x.sorted);
    }

    x.detached = 0;

    // The painter state the stock plot starts every item from.
    painter->save();
    bool changed = false; // the painter left that state
    int aa = -1;          // the antialiasing hint set by the fast paths
    // What lies wholly outside the canvas (or the region being painted
    // anew) is passed over.
    const QRectF cullRect = m_region.isEmpty() ? canvasRect : m_region;
    const double left = cullRect.left(), right = cullRect.right();
    const double top = cullRect.top(), bottom = cullRect.bottom();

    auto drawStock = [&](QwtPlotItem *item) {
        if (changed) {
            painter->restore();
            painter->save();
            changed = false;
            aa = -1;
        }
        painter->save();
        const bool on = item->testRenderHint(QwtPlotItem::RenderAntialiased);
        painter->setRenderHint(QPainter::Antialiasing, on);
        painter->setRenderHint(highQualityAntialiasing, on);
        item->draw(painter, maps[item->xAxis()], maps[item->yAxis()], canvasRect);
        painter->restore();
    };
    auto setAntialiasing = [&](bool on) {
        if (aa != int(on)) {
            painter->setRenderHint(QPainter::Antialiasing, on);
            painter->setRenderHint(highQualityAntialiasing, on);
            aa = int(on);
        }
        changed = true;
    };

    const QwtScaleMap &xb = maps[QwtPlot::xBottom];
    const QwtScaleMap &yl = maps[QwtPlot::yLeft];

    auto drawEntry = [&](const Entry &e) {
        switch (e.kind) {
        case Line: {
            const QwtScaleMap &xm = e.xAxis == QwtPlot::xBottom ? xb : maps[e.xAxis];
            const QwtScaleMap &ym = e.yAxis == QwtPlot::yLeft ? yl : maps[e.yAxis];
            const double ax = xm.transform(e.x0), ay = ym.transform(e.y0);
            const double bx = xm.transform(e.x1), by = ym.transform(e.y1);
            // The margin holds the rounding's half pixel.
            const double reach = double(e.margin);
            if ((ax < left - reach && bx < left - reach) || (ax > right + reach && bx > right + reach)
                || (ay < top - reach && by < top - reach) || (ay > bottom + reach && by > bottom + reach))
                return;
            QPointF pts[2] = {QPointF(roundedPixel(ax), roundedPixel(ay)), QPointF(roundedPixel(bx), roundedPixel(by))};
            setAntialiasing(e.antialiased);
            painter->setPen(e.pen);
            const int n = (e.weed && pts[0] == pts[1]) ? 1 : 2;
            if (e.clip) {
                const double pw = std::max(1.0, painter->pen().widthF());
                const QRectF clipRect = canvasRect.adjusted(-pw, -pw, pw, pw);
                bool inside = true;
                for (int i = 0; i < n; ++i) {
                    inside = inside && pts[i].x() >= clipRect.left() && pts[i].x() <= clipRect.right()
                             && pts[i].y() >= clipRect.top() && pts[i].y() <= clipRect.bottom();
                }
                if (!inside) {
                    QPolygonF line;
                    line.reserve(n);
                    for (int i = 0; i < n; ++i)
                        line << pts[i];
                    QwtPainter::drawPolyline(painter, QwtClipper::clipPolygonF(clipRect, line, false));
                    return;
                }
            }
            painter->drawPolyline(pts, n);
            return;
        }
        case Symbol: {
            const Index::Look &look = x.looks[size_t(e.look)];
            const QwtScaleMap &xm = e.xAxis == QwtPlot::xBottom ? xb : maps[e.xAxis];
            const QwtScaleMap &ym = e.yAxis == QwtPlot::yLeft ? yl : maps[e.yAxis];
            const double px = xm.transform(e.x0), py = ym.transform(e.y0);
            // The symbol is drawn when the canvas grown by its size holds it.
            const double w = look.size.width(), h = look.size.height();
            if (px < left - w || px > right + w || py < top - h || py > bottom + h)
                return;
            if (look.hints != itemHints(painterHints, e.antialiased)) {
                drawStock(e.item);
                return;
            }
            setAntialiasing(e.antialiased);
            painter->drawPixmap(qRound(px) + look.offset.x(), qRound(py) + look.offset.y(), look.pixmap);
            return;
        }
        case Other:
            break;
        }
        if (!e.noCull) {
            const QwtScaleMap &xm = maps[e.xAxis];
            const QwtScaleMap &ym = maps[e.yAxis];
            const double ax = xm.transform(e.x0), bx = xm.transform(e.x1);
            const double ay = ym.transform(e.y0), by = ym.transform(e.y1);
            const double reach = double(e.margin);
            if ((std::max(ax, bx) < cullRect.left() - reach) || (std::min(ax, bx) > cullRect.right() + reach)
                || (std::max(ay, by) < cullRect.top() - reach) || (std::min(ay, by) > cullRect.bottom() + reach))
                return;
        }
        drawStock(e.item);
    };

    // Items without hook: drawn as the stock plot draws them, skipped off
    // the canvas where their extent is plain.
    auto drawPlain = [&](QwtPlotItem *item) {
        if (!item->isVisible())
            return;
        if (const auto *svg = dynamic_cast<const NetSVGMarker *>(item)) {
            const double px = maps[item->xAxis()].transform(svg->position.x());
            const double py = maps[item->yAxis()].transform(svg->position.y());
            const double reach = std::abs(svg->size) * 0.75 + 2.0;
            if (px < cullRect.left() - reach || px > cullRect.right() + reach || py < cullRect.top() - reach
                || py > cullRect.bottom() + reach)
                return;
        }
        drawStock(item);
    };

    // Three sequences in drawing order: the sorted entries, the changed
    // ones since, and the items without hook.
    const size_t sorted = x.sorted;
    const size_t total = x.entries.size();
    size_t i = 0, j = sorted, k = 0;
    const size_t plainCount = x.plain.size();
    auto skipDead = [&]() {
        while (i < sorted && !x.entries[i].item)
            ++i;
        while (j < total && !x.entries[j].item)
            ++j;
    };
    skipDead();
    while (i < sorted || j < total || k < plainCount) {
        // The earliest of the three heads.
        int pick = -1;
        double bz = 0.0;
        quint64 bs = 0;
        if (i < sorted) {
            pick = 0;
            bz = x.entries[i].z;
            bs = x.entries[i].sequence;
        }
        if (j < total && (pick < 0 || drawsBefore(x.entries[j].z, x.entries[j].sequence, bz, bs))) {
            pick = 1;
            bz = x.entries[j].z;
            bs = x.entries[j].sequence;
        }
        if (k < plainCount && (pick < 0 || drawsBefore(x.plain[k].z, x.plain[k].sequence, bz, bs)))
            pick = 2;

        if (pick == 0) {
            // Run through the sorted entries up to the next head of the others.
            const bool others = j < total || k < plainCount;
            double oz = 0.0;
            quint64 os = 0;
            if (others) {
                if (j < total && (k >= plainCount
                                  || drawsBefore(x.entries[j].z, x.entries[j].sequence, x.plain[k].z,
                                                 x.plain[k].sequence))) {
                    oz = x.entries[j].z;
                    os = x.entries[j].sequence;
                } else {
                    oz = x.plain[k].z;
                    os = x.plain[k].sequence;
                }
            }
            // The head itself comes first (it was picked).
            drawEntry(x.entries[i]);
            for (++i; i < sorted; ++i) {
                const Entry &e = x.entries[i];
                if (!e.item)
                    continue;
                if (others && !drawsBefore(e.z, e.sequence, oz, os))
                    break;
                drawEntry(e);
            }
        } else if (pick == 1) {
            drawEntry(x.entries[j]);
            ++j;
        } else {
            drawPlain(x.plain[k].item);
            ++k;
        }
        skipDead();
    }
    painter->restore();

    // A full paint into the canvas's backing store: the picture there now
    // shows the items as they are.
    const auto *plotCanvas = qobject_cast<const QwtPlotCanvas *>(canvas());
    if (m_region.isEmpty() && plotCanvas && plotCanvas->backingStore()
        && painter->device() == plotCanvas->backingStore()) {
        m_changedSincePaint = false;
        // A paint for a grab shows what the grabbing caller set up for it,
        // which need not be the view as it is shown.
        m_paintedForScreen = m_paintingForScreen;
        m_paintedPalette = plotCanvas->palette();
        for (Index::Plain &p : x.plain)
            p.painted = p.item->isVisible() ? 1 : 0;
        m_paintedSize = plotCanvas->size();
        for (int axis = 0; axis < axisCnt; ++axis) {
            const QwtScaleMap &m = maps[axis];
            m_paintedMaps[axis][0] = m.s1();
            m_paintedMaps[axis][1] = m.s2();
            m_paintedMaps[axis][2] = m.p1();
            m_paintedMaps[axis][3] = m.p2();
        }
    }
}

void QwtFastPlot::keepCanvasBackground(const QBrush &brush)
{
    m_keptBackground = brush;
    m_keepsBackground = true;
    holdCanvasBackground();
}

void QwtFastPlot::holdCanvasBackground()
{
    QWidget *plotCanvas = canvas();
    if (!m_keepsBackground || !plotCanvas)
        return;
    bool changed = false;
    if (plotCanvas->testAttribute(Qt::WA_StyledBackground)) {
        plotCanvas->setAttribute(Qt::WA_StyledBackground, false);
        changed = true;
    }
    if (!plotCanvas->autoFillBackground()) {
        plotCanvas->setAutoFillBackground(true);
        changed = true;
    }
    if (canvasBackground() != m_keptBackground) {
        setCanvasBackground(m_keptBackground);
        changed = true;
    }
    // The canvas keeps its last picture for later paints: drawn again on
    // the background it has now.
    if (changed) {
        if (auto *qwtCanvas = qobject_cast<QwtPlotCanvas *>(plotCanvas))
            qwtCanvas->invalidateBackingStore();
        plotCanvas->update();
    }
}

bool QwtFastPlot::mapsArePainted() const
{
    for (int axis = 0; axis < axisCnt; ++axis) {
        const QwtScaleMap m = canvasMap(axis);
        if (m.s1() != m_paintedMaps[axis][0] || m.s2() != m_paintedMaps[axis][1]
            || m.p1() != m_paintedMaps[axis][2] || m.p2() != m_paintedMaps[axis][3])
            return false;
    }
    return true;
}

bool QwtFastPlot::viewAsShown() const
{
    if (!m_paintedForScreen || !canvas() || canvas()->palette() != m_paintedPalette)
        return false;
    for (const Index::Plain &p : m_index->plain) {
        if (p.painted >= 0 && p.item->isVisible() != (p.painted == 1))
            return false;
    }
    return true;
}

bool QwtFastPlot::paintIsCurrent()
{
    // Axes set since are taken into their scale maps first, as a replot
    // takes them.
    if (!m_changedSincePaint)
        updateAxesOfTrackedItems();
    const auto *plotCanvas = qobject_cast<const QwtPlotCanvas *>(canvas());
    if (m_changedSincePaint || !plotCanvas || plotCanvas->size() != m_paintedSize)
        return false;
    const QPixmap *store = plotCanvas->backingStore();
    if (!store || store->isNull() || store->size() != plotCanvas->size())
        return false;
    if (!mapsArePainted())
        return false;
    return viewAsShown();
}

bool QwtFastPlot::repaintRegion(const QRect &region)
{
    auto *plotCanvas = qobject_cast<QwtPlotCanvas *>(canvas());
    if (region.isEmpty() || !plotCanvas || !plotCanvas->testPaintAttribute(QwtPlotCanvas::BackingStore))
        return false;
    const QPixmap *store = plotCanvas->backingStore();
    if (!store || store->isNull() || store->size() != plotCanvas->size()
        || store->devicePixelRatio() != 1.0 || plotCanvas->size() != m_paintedSize)
        return false;
    if (plotCanvas->testAttribute(Qt::WA_StyledBackground) || plotCanvas->borderRadius() > 0.0
        || !plotCanvas->contentsRect().contains(region))
        return false;
    if (!mapsArePainted() || !viewAsShown())
        return false;

    // The canvas's own steps for its backing store: its background, then
    // the items clipped to its contents, on a picture of the canvas kept for
    // the next time.  Outside the region it holds what earlier paints left.
    if (m_picture.size() != store->size() || m_picture.depth() != store->depth()) {
        m_picture = QwtPainter::backingStore(plotCanvas, plotCanvas->size());
        if (m_picture.size() != store->size() || m_picture.depth() != store->depth()) {
            m_picture = QPixmap();
            return false;
        }
    }
    {
        // The background of the region, as the canvas fills it.
        QPixmap background = QwtPainter::backingStore(plotCanvas, region.size());
        QwtPainter::fillPixmap(plotCanvas, background, region.topLeft());
        QPainter painter(&m_picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(region.topLeft(), background);
    }
    {
        QPainter painter(&m_picture);
        painter.save();
        painter.setClipRect(plotCanvas->contentsRect(), Qt::IntersectClip);
        m_region = QRectF(region);
        drawCanvas(&painter);
        m_region = QRectF();
        painter.restore();
    }
    {
        QPainter painter(const_cast<QPixmap *>(store));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(region.topLeft(), m_picture, region);
    }
    m_changedSincePaint = false;
    // The items attached since are in the picture now, as they are.
    for (Index::Plain &p : m_index->plain)
        p.painted = p.item->isVisible() ? 1 : 0;
    plotCanvas->update(region);
    return true;
}
