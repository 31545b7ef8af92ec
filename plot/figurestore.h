#pragma once
// The figures of the text boxes of one view, each picture decoded once per
// opening.  A text box's figure is drawn again at every zoom step (it grows
// as the view zooms in); decoding its file each time would cost the whole
// decoding at every wheel notch.  Here a figure file is read and decoded the
// first time a box draws it, straight at the largest size the box can draw
// it (its size grown by the zoom up to its last factor, within the bound of
// maxDrawnSide) but never larger than its own size, and kept so; it is
// scaled to each size it is drawn at as it is painted (FigureSymbol), so a
// small picture shown large holds no picture of the size shown.  An SVG
// drawing is parsed once (the pictures it holds decoded then, and kept by
// its renderer) and rendered at each size it is drawn at, so it stays sharp
// at every zoom; the last sizes drawn are kept.
//
// The decoding work of one opening is bounded as a whole: the pixels of the
// pictures decoded (at their own size, for the decoder reads every one of
// them; a drawing at the size it is rendered at, with every picture it
// holds at its own size) add up to at most a budget; a figure past it is
// refused and told like a file that could not be read.  A figure file that is not there, or
// that is refused, is told once per opening.  GUI thread only.

#include "services/fileaccess.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <qwt_symbol.h>

#include <memory>
#include <vector>

class QSvgRenderer;

// The symbol of a text box's figure: its picture drawn at the symbol's size
// (its own where none is set), scaled as it is painted, without a copy of
// that size.
class FigureSymbol : public QwtSymbol
{
public:
    FigureSymbol() : QwtSymbol(QwtSymbol::Pixmap) {}

protected:
    void renderSymbols(QPainter *painter, const QPointF *points, int numPoints) const override;
};

// The size a figure of `base` pixels is drawn at when grown `factor` times:
// each side bounded by maxDrawnSide, the one bound of a drawn figure.
QSize drawnFigureSize(const QSize &base, double factor);

class FigureStore
{
public:
    // Pixels one opening may decode for figures: twice the largest picture
    // the picture bound lets through.
    static const qint64 defaultBudget;

    FigureStore();
    ~FigureStore();
    FigureStore(const FigureStore &) = delete;
    FigureStore &operator=(const FigureStore &) = delete;

    // A figure as drawn: the picture to draw at `drawn` (a drawing rendered
    // at that size, a picture at most its own size), the size without
    // growth (`base`, maybe past the bound), and whether it could be drawn.
    struct Drawn
    {
        QPixmap pixmap;
        QSize base;
        QSize drawn;
        FileCheck check;
    };

    // The figure file `path` (resolved) drawn at its own size or `asked`
    // (a side below 0: the picture's own), grown `factor` times; `largest`
    // is the largest factor the box grows it by, the size it is decoded at.
    // A file that cannot be drawn gives a null pixmap, told the first time.
    Drawn figure(const QString &path, const QSize &asked, double factor, double largest);

    // A new opening: every figure is read again, the budget is whole again.
    void clear();

    // Whether `what` is told for the first time this opening.
    bool firstTelling(const QString &what);

    // Seams for tests: pictures decoded since the store was made, and the
    // budget of an opening in pixels.
    int decodes() const { return m_decodes; }
    void setBudget(qint64 pixels) { m_budget = pixels; }
    qint64 budget() const { return m_budget; }

private:
    struct Figure;
    Figure &entry(const QString &path, const QSize &asked, double factor, double largest);
    void tellRefused(const QString &path, const FileCheck &check);

    QHash<QString, std::shared_ptr<Figure>> m_figures;
    QSet<QString> m_told;
    qint64 m_budget;
    qint64 m_spent = 0;
    int m_decodes = 0;
};
