#pragma once
// The highlight outlines of a view's selection, drawn by one plot item.
//
// A selection of every element of a large network has hundreds of thousands
// of outlines; one plot item per outline made each selection change cost an
// item's construction, attachment and deletion per element.  This item keeps
// the outlines as plain point lists and draws each of them as a curve of its
// own with the selection pen and brush would draw it (the same mapping,
// rounding, fill towards the baseline and clipping), in the order they were
// added, so the picture is the one of one curve per outline.  GUI thread only.

#include <qwt_plot_item.h>

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

#include <cstddef>
#include <memory>
#include <vector>

class QwtPlotCurve;

class SelectionOutlines : public QwtPlotItem
{
public:
    static constexpr int rttiOutlines = QwtPlotItem::Rtti_PlotUserItem + 62;

    SelectionOutlines(const QPen &pen, const QBrush &brush);
    ~SelectionOutlines() override;
    SelectionOutlines(const SelectionOutlines &) = delete;
    SelectionOutlines &operator=(const SelectionOutlines &) = delete;

    int rtti() const override { return rttiOutlines; }

    // Appends an outline of `count` points.
    void append(const double *x, const double *y, int count);
    // Room for `outlines` outlines of `points` points in all.
    void reserve(std::size_t outlines, std::size_t points);
    // Hands the outlines over (the points, and where each outline begins
    // among them) and keeps none.
    void takeOutlines(std::vector<QPointF> &points, std::vector<int> &starts);
    int count() const { return int(m_starts.size()); }
    // The points of the outline at `index` (empty out of range).
    QPolygonF outline(int index) const;

    QPen pen() const;
    QBrush brush() const;

    // The points' extent in plot coordinates (invalid without points).
    QRectF boundingRect() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    class Points;
    std::vector<QPointF> m_points;
    std::vector<int> m_starts; // where each outline begins in m_points
    // The points' extent.
    double m_left = 0.0;
    double m_right = 0.0;
    double m_top = 0.0;
    double m_bottom = 0.0;
    // Draws one outline at a time: the curve every outline was once.
    std::unique_ptr<QwtPlotCurve> m_stamp;
    Points *m_stampPoints = nullptr; // owned by m_stamp
};
