#pragma once
// The plot every network view draws into.
//
// A network view holds one or more plot items per element, so the plot's
// per-replot work over all items is what costs.  This plot removes what a
// network view does not need and draws the same picture with less work:
//
// - Axes.  The axes of a network view are always set explicitly, so replot()
//   never scales an axis from item bounds: automatic scaling is held off on
//   every axis while the axes are updated (the flags are restored, so
//   axisAutoScale() answers what the caller set), and the update visits only
//   `trackedItems`, the items that had QwtPlotItem::ScaleInterest when they
//   were attached, which receive their scale divisions in attachment order.
//   (The library's update runs while the plot's item list holds just those
//   items; nothing else may look at the list meanwhile.)
// - Legend.  The plot's own legend bookkeeping is disconnected at
//   construction; items made here have no legend entry anyway.
// - Drawing.  Items that report their changes (QwtFastPlotHook, the items of
//   the plot-item registry) are kept in a compact index of the visible ones,
//   brought up to date before a paint; a paint then walks that index, skips
//   what lies off the canvas, draws two-point lines and cached symbols
//   straight away and saves and restores the painter only around other
//   items.  Every item keeps its own pen, z, visibility and drawing order
//   (z, then attachment), and the picture is the one the stock plot paints.
//   Items without the hook are drawn as the stock plot draws them, skipped
//   off the canvas where their extent is known.  Painters that scale, turn
//   or do not rasterise (vector export) get the stock drawing.
//
// GUI thread only.

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <QBrush>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QSize>

#include <memory>

class QwtPlotItem;
class QwtFastPlot;

// Base of plot items that tell a QwtFastPlot about their changes; see
// QwtFastItem.  The library's setters report through
// QwtPlotItem::itemChanged(); a curve's paint attributes
// (QwtPlotCurve::setPaintAttribute) do not and take effect with the item's
// next reported change.
class QwtFastPlotHook
{
public:
    QwtFastPlotHook(const QwtFastPlotHook &) = delete;
    QwtFastPlotHook &operator=(const QwtFastPlotHook &) = delete;

protected:
    // Never deleted as a hook: the item it belongs to is.
    QwtFastPlotHook() = default;
    ~QwtFastPlotHook() = default;
    // To be called after every change of the item.
    void hookTouched();

private:
    friend class QwtFastPlot;
    QwtFastPlot *m_fastPlot = nullptr; // the plot the item is attached to
    QwtPlotItem *m_item = nullptr;     // the item itself, while attached
    quint64 m_sequence = 0;            // attachment order
    qint32 m_entry = -1;               // index entry, or -1
    qint32 m_hookIndex = -1;           // place in the plot's hook list
    qint32 m_dirtyIndex = -1;          // place in the plot's change list, or -1
    float m_labelExtent = -1.0f;       // label reach in pixels (0: none), -1 until measured
};

// A plot item of the library that reports its changes to a QwtFastPlot.
// It detaches itself while still whole when it is deleted.
template <typename Item>
class QwtFastItem : public Item, public QwtFastPlotHook
{
public:
    using Item::Item;
    ~QwtFastItem() override { this->detach(); }
    void itemChanged() override
    {
        Item::itemChanged();
        hookTouched();
    }
};

using QwtFastCurve = QwtFastItem<QwtPlotCurve>;
using QwtFastMarker = QwtFastItem<QwtPlotMarker>;

class QwtFastPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit QwtFastPlot(QWidget *parent = nullptr);
    ~QwtFastPlot() override;

    // The attached items that have QwtPlotItem::ScaleInterest, in attachment
    // order (not owned: the plot's item dictionary owns the items).  An
    // item's interest is tested when it is attached or detached only.
    QList<QwtPlotItem *> trackedItems;

    void drawItems(QPainter *painter, const QRectF &canvasRect,
                   const QwtScaleMap maps[axisCnt]) const override;

    // Whether the canvas's backing store holds a full paint of the items as
    // they are: painted since the last replot, with the same axes (axes set
    // since are brought up to date first, as a replot does) and size, and no
    // item attached, detached or changed (as far as it reports changes) since;
    // and whether that paint shows the view as it is shown (see viewAsShown).
    bool paintIsCurrent();
    // Counts item changes: attachments, detachments and reported changes.
    quint64 changeCount() const { return m_changes; }
    // Paints the part `region` (canvas pixels) of the canvas's backing store
    // anew, as a full paint paints it there, and updates the canvas there:
    // for a change of items that the caller knows to lie within the region
    // and to leave the drawing order of the others as it was.  Only the items
    // that may reach into the region are drawn, each of them whole, onto a
    // picture of the canvas, from which the region is taken.  False, with
    // nothing done, unless the backing store holds a paint of the same axes
    // and size that shows the view as it is shown (see viewAsShown), the
    // canvas paints plainly (no style sheet, no rounded border, one device
    // pixel a pixel) and the region lies in its contents.
    bool repaintRegion(const QRect &region);
    // During repaintRegion, the region (canvas pixels) whose items are
    // drawn; else an empty rectangle.  An item may leave out what lies
    // wholly outside it.
    QRectF drawnRegion() const { return m_region; }

    // The canvas's background from now on: the canvas paints this brush and
    // nothing a style sheet names for it.  A style sheet whose rule gives
    // widgets a background (a colour, a picture) would otherwise paint the
    // canvas itself once it has polished it: the polish marks the canvas as
    // styled, turns its automatic fill off and puts the rule's colour into
    // its palette, and the polish of the next style sheet gives back the
    // palette of the one before but leaves the canvas marked.  Each polish
    // of the canvas (its first, and one for every style sheet applied or
    // parent changed) is undone here, and the canvas paints anew.
    void keepCanvasBackground(const QBrush &brush);

public slots:
    void replot() override;

private slots:
    void onItemAttached(QwtPlotItem *item, bool on);

private:
    friend class QwtFastPlotHook;
    class Canvas;
    friend class Canvas;
    struct Index;
    struct Entry;
    void hookTouched(QwtFastPlotHook *hook);
    static void compactHooks(Index &index);
    static bool describe(QwtPlotItem *item, QwtFastPlotHook *hook, QPainter *painter, Index &index,
                         Entry &entry);
    void updateAxesOfTrackedItems();
    // The canvas maps are those of the last full paint.
    bool mapsArePainted() const;
    // Whether the picture in the canvas's backing store was painted for the
    // screen and the view's look is still the one it was painted with.  A
    // paint made while the canvas is rendered into another device (a grab)
    // is a working picture: whoever grabs may have changed the look for it
    // (a background, hidden items) and changed it back since.  The look is
    // the canvas's palette (its background) and the visibility of the items
    // that do not report their changes; items that do are counted as changes.
    bool viewAsShown() const;
    // Undoes what a polish did to the canvas's background (see
    // keepCanvasBackground); repaints the canvas when anything changed.
    void holdCanvasBackground();

    std::unique_ptr<Index> m_index;
    // Set by any item change; cleared by a full paint into the backing store.
    mutable bool m_changedSincePaint = true;
    quint64 m_changes = 0;
    // The scale maps and canvas size of that paint.
    mutable double m_paintedMaps[axisCnt][4] = {};
    mutable QSize m_paintedSize;
    // The backing store holds a full paint made for the screen (not during a
    // grab); cleared by a paint made for another device.
    mutable bool m_paintedForScreen = false;
    // The canvas's palette at that paint.
    mutable QPalette m_paintedPalette;
    // Set by the canvas while it paints for the screen.
    bool m_paintingForScreen = false;
    QRectF m_region;
    QPixmap m_picture; // what repaintRegion paints on
    // The background keepCanvasBackground gave, once it has been called.
    QBrush m_keptBackground;
    bool m_keepsBackground = false;
};
