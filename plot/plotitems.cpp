#include "plotitems.h"

#include "netmarker.h"
#include "netsvgmarker.h"
#include "qwtfastplot.h"
#include "selectionoutlines.h"
#include "symbolmarker.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QString &stateOn()
{
    static const QString on = QStringLiteral("on");
    return on;
}

const QString &stateOff()
{
    static const QString off = QStringLiteral("off");
    return off;
}

// What every item of the registry has before it is attached: no legend
// entry, no part in automatic scaling, no scale divisions.
void prepare(QwtPlotItem *item)
{
    item->setItemAttribute(QwtPlotItem::Legend, false);
    item->setItemAttribute(QwtPlotItem::AutoScale, false);
    item->setItemInterest(QwtPlotItem::ScaleInterest, false);
}

QwtPlotCurve *newCurve()
{
    auto *curve = new QwtFastCurve;
    prepare(curve);
    // Lines are never fitted; the idle spline fitter would cost memory per curve.
    curve->setCurveFitter(nullptr);
    return curve;
}

// A label marker knows its place among the labels of its z.
class LabelMarker : public QwtFastMarker
{
public:
    quint64 sequence = 0;
};

// The label's sequence when the item is a label of the registry.
bool labelSequence(const QwtPlotItem *item, quint64 &sequence)
{
    const auto *label = dynamic_cast<const LabelMarker *>(item);
    if (!label)
        return false;
    sequence = label->sequence;
    return true;
}

// A set of item pointers without a node per entry (open addressing).
class ItemSet
{
public:
    explicit ItemSet(std::size_t expected) { m_slots.assign(slotsFor(expected), nullptr); }
    void insert(QwtPlotItem *item)
    {
        // Kept at most half full.
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        std::size_t i = slotOf(item);
        while (m_slots[i] && m_slots[i] != item)
            i = (i + 1) & (m_slots.size() - 1);
        if (!m_slots[i])
            ++m_used;
        m_slots[i] = item;
    }
    // Takes the item out; false when it was not in.
    bool remove(const QwtPlotItem *item)
    {
        std::size_t i = slotOf(item);
        while (m_slots[i]) {
            if (m_slots[i] == item) {
                m_slots[i] = removed();
                return true;
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        return false;
    }
    // Calls f for every item still in.
    template <typename F>
    void forEach(F f) const
    {
        for (QwtPlotItem *item : m_slots) {
            if (item && item != removed())
                f(item);
        }
    }

private:
    // Marks a slot whose item went; lookups pass over it.
    static QwtPlotItem *removed() { return reinterpret_cast<QwtPlotItem *>(std::uintptr_t(1)); }
    std::size_t slotOf(const QwtPlotItem *item) const
    {
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(item);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return std::size_t(h) & (m_slots.size() - 1);
    }
    static std::size_t slotsFor(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        return size;
    }
    void grow()
    {
        std::vector<QwtPlotItem *> old(slotsFor(m_slots.size()), nullptr);
        old.swap(m_slots);
        m_used = 0;
        for (QwtPlotItem *item : old) {
            if (item && item != removed())
                insert(item);
        }
    }
    std::vector<QwtPlotItem *> m_slots;
    std::size_t m_used = 0; // slots taken, removed marks included
};

} // namespace

std::size_t PlotItemNameHash::operator()(const QString &name) const noexcept
{
    return (*this)(QStringView(name));
}

std::size_t PlotItemNameHash::operator()(QStringView name) const noexcept
{
    // FNV-1a over the case-folded code points, the same folding that the
    // case-insensitive comparison uses.
    std::uint64_t h = 14695981039346656037ULL;
    const QChar *p = name.data();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        uint c = p[i].unicode();
        if (c < 128) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            c = QChar::toCaseFolded(QChar::surrogateToUcs4(ushort(c), p[i + 1].unicode()));
            ++i;
        } else {
            c = QChar::toCaseFolded(c);
        }
        h ^= c;
        h *= 1099511628211ULL;
    }
    return std::size_t(h);
}

PlotItems::PlotItems(QwtPlot *plot) : plot(plot) {}

PlotItems::~PlotItems()
{
    delete rectCurve;
    rectCurve = nullptr;
    clearExtraItems();
    clear();
    plot = nullptr;
}

void PlotItems::attach(QwtPlotItem *item)
{
    if (!plot) {
        qDebug() << " !!! warning: plot not known";
        return;
    }
    item->attach(plot);
}

void PlotItems::deleteItems(PlotItemRecord &r)
{
    delete r.symbol;
    delete r.label.m_marker;
    r.label = PlotItemLabel();
    delete r.svg;
    delete r.curve;
    delete r.arrow.m_marker;
    delete r.arrow.m_due;
    r.symbol = nullptr;
    r.svg = nullptr;
    r.curve = nullptr;
    r.arrow.m_marker = nullptr;
    r.arrow.m_due = nullptr;
}

bool PlotItems::clear()
{
    QElapsedTimer timer;
    timer.start();

    // A plot removes a detached item by a binary search among its items by
    // z and a scan from there, and closes the gap in its list: for hundreds
    // of thousands of items that is a walk through scattered items per
    // deletion.  So the plot's list is taken from it while the registry's
    // items are deleted in the plot's own order (each detaches from an
    // empty list), and the plot's other items (selection outlines,
    // sub-network drawings, grid, rubber band) are given back in their
    // order at the end; they stay attached throughout.  Items of no plot
    // (or of another) go afterwards.
    // The registry's items are nearly all in the plot's list: its size is
    // what the set expects (it grows past that).  The records go whole
    // below; only their item pointers are taken here.
    ItemSet owned(plot ? std::size_t(plot->itemList().size()) : records.size());
    std::size_t count = 0;
    auto take = [&owned, &count](auto *&item) {
        if (item) {
            owned.insert(item);
            ++count;
        }
        item = nullptr;
    };
    for (auto &entry : records) {
        PlotItemRecord &r = entry.second;
        take(r.symbol);
        take(r.label.m_marker);
        take(r.svg);
        take(r.curve);
        take(r.arrow.m_marker);
        delete r.arrow.m_due;
        r.arrow.m_due = nullptr;
    }
    if (plot && count > 0) {
        // The plot's own storage, as QwtFastPlot's axis update uses it.
        auto &list = const_cast<QwtPlotItemList &>(plot->itemList());
        QwtPlotItemList items;
        items.swap(list);
        QwtPlotItemList others;
        for (QwtPlotItem *item : qAsConst(items)) {
            if (owned.remove(item))
                delete item;
            else
                others.append(item);
        }
        list.swap(others);
    }
    owned.forEach([](QwtPlotItem *item) { delete item; });
    records.clear();
    ++m_generation;

    qDebug() << "PlotItems::clear() took" << timer.elapsed();
    return true;
}

bool PlotItems::remove(const QString &name)
{
    const auto found = records.find(name);
    if (found == records.end())
        return false;
    deleteItems(found->second);
    records.erase(found);
    ++m_generation;
    return true;
}

PlotItemRecord *PlotItems::find(const QString &name)
{
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

const PlotItemRecord *PlotItems::find(const QString &name) const
{
    const auto found = records.find(name);
    return found == records.end() ? nullptr : &found->second;
}

PlotItemRecord &PlotItems::record(const QString &name)
{
    const auto made = records.try_emplace(name);
    if (made.second)
        ++m_generation;
    return made.first->second;
}

SymbolMarker *PlotItems::symbolMarker(const QString &name, bool rebuild)
{
    return symbolMarker(record(name), rebuild);
}

SymbolMarker *PlotItems::symbolMarker(PlotItemRecord &r, bool rebuild)
{
    if (rebuild) {
        delete r.symbol;
        r.symbol = nullptr;
    }
    if (!r.symbol) {
        auto *marker = new SymbolMarker;
        prepare(marker);
        marker->setZ(100.0);
        marker->setVisible(false);
        r.symbol = marker;
        attach(marker);
    }
    return r.symbol;
}

QwtPlotMarker *PlotItems::labelMarker(const QString &name, double x, double y, double z, bool rebuild)
{
    PlotItemRecord &r = record(name);
    if (rebuild)
        deleteLabel(r);
    if (r.label.isDue()) {
        // Made as it was due, at the place it was asked for first.
        std::vector<PlotItemRecord *> due{&r};
        makeDueLabels(due);
    }
    if (!r.label.m_marker) {
        auto *marker = new LabelMarker;
        prepare(marker);
        marker->setValue(x, y);
        marker->setZ(z);
        marker->setVisible(false);
        marker->sequence = ++m_labelSequence;
        r.label.m_marker = marker;
        r.label.m_sequence = marker->sequence;
        r.label.m_z = z;
        attach(marker);
    }
    return r.label.m_marker;
}

bool PlotItems::setDueLabel(PlotItemRecord &r, const QString &name, const QPointF &value, double z,
                            bool rebuild)
{
    if (r.label.m_marker)
        return false;
    PlotItemLabel &label = r.label;
    if (label.m_owner && !rebuild)
        return true;
    if (!label.m_owner || label.m_z != z) {
        // A label new in its z comes after every label of that z.
        label.m_sequence = ++m_labelSequence;
        label.m_z = z;
    }
    label.m_owner = this;
    label.m_name = name;
    label.m_value = value;
    return true;
}

QwtPlotMarker *PlotItems::newLabel(const PlotItemLabel &label)
{
    auto *marker = new LabelMarker;
    prepare(marker);
    marker->setValue(label.m_value);
    marker->setZ(label.m_z);
    marker->setVisible(false);
    marker->sequence = label.m_sequence;
    if (labelText) {
        QwtText text;
        labelText(label.m_name, label.m_z, text);
        marker->setLabel(text);
    }
    return marker;
}

void PlotItems::makeDueLabels(const std::vector<PlotItemRecord *> &due)
{
    std::vector<QwtPlotMarker *> made;
    made.reserve(due.size());
    for (PlotItemRecord *r : due) {
        if (!r || !r->label.isDue())
            continue;
        QwtPlotMarker *marker = newLabel(r->label);
        r->label.m_owner = nullptr;
        r->label.m_name = QString();
        r->label.m_marker = marker;
        made.push_back(marker);
    }
    attachLabels(made);
}

void PlotItems::attachLabels(std::vector<QwtPlotMarker *> &made)
{
    if (made.empty())
        return;
    if (!plot) {
        for (QwtPlotMarker *marker : made)
            attach(marker);
        return;
    }
    auto before = [](const QwtPlotItem *a, const QwtPlotItem *b) {
        if (a->z() != b->z())
            return a->z() < b->z();
        return static_cast<const LabelMarker *>(a)->sequence < static_cast<const LabelMarker *>(b)->sequence;
    };
    std::sort(made.begin(), made.end(), before);
    // The labels are attached while the plot's list is taken out (each
    // lands in an empty list) and then merged into it: within its z each
    // goes before the first label of a later sequence, else after every
    // item of its z; the items outside the z's of the new labels are only
    // copied.
    auto &list = const_cast<QwtPlotItemList &>(plot->itemList());
    QwtPlotItemList others;
    others.swap(list);
    for (QwtPlotMarker *marker : made)
        marker->attach(plot);
    list.clear();
    QwtPlotItemList merged;
    merged.reserve(others.size() + int(made.size()));
    auto byZ = [](const QwtPlotItem *item, double value) { return item->z() < value; };
    int from = 0;
    std::size_t k = 0;
    while (k < made.size()) {
        const double z = made[k]->z();
        const int low = int(std::lower_bound(others.begin() + from, others.end(), z, byZ) - others.begin());
        for (int i = from; i < low; ++i)
            merged.append(others.at(i));
        int i = low;
        for (; i < others.size() && others.at(i)->z() == z; ++i) {
            quint64 sequence = 0;
            const bool label = labelSequence(others.at(i), sequence);
            while (k < made.size() && made[k]->z() == z && label
                   && static_cast<LabelMarker *>(made[k])->sequence < sequence)
                merged.append(made[k++]);
            merged.append(others.at(i));
        }
        while (k < made.size() && made[k]->z() == z)
            merged.append(made[k++]);
        from = i;
    }
    for (int i = from; i < others.size(); ++i)
        merged.append(others.at(i));
    list.swap(merged);
}

QwtPlotMarker *PlotItemLabel::get() const
{
    if (!m_marker && m_owner) {
        PlotItems *owner = m_owner;
        QwtPlotMarker *marker = owner->newLabel(*this);
        m_owner = nullptr;
        m_marker = marker;
        std::vector<QwtPlotMarker *> made{marker};
        owner->attachLabels(made);
    }
    return m_marker;
}

QwtPlotMarker *PlotItems::labelMarker(const QString &name, bool rebuild)
{
    return labelMarker(name, 0.0, 0.0, 150.0, rebuild);
}

NetSVGMarker *PlotItems::svgMarker(const QString &name, const QString &type, bool rebuild,
                                   const QString &file)
{
    return svgMarker(record(name), type, rebuild, file);
}

NetSVGMarker *PlotItems::svgMarker(PlotItemRecord &r, const QString &type, bool rebuild,
                                   const QString &file)
{
    if (rebuild) {
        delete r.svg;
        r.svg = nullptr;
    }
    if (!r.svg) {
        auto *marker = new NetSVGMarker;
        prepare(marker);
        marker->setZ(100.0);
        marker->setVisible(false);
        marker->setSymbol(!file.isEmpty() ? file
                                          : QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/")
                                                + type.toLower() + QStringLiteral(".svg"));
        r.svg = marker;
        attach(marker);
    }
    return r.svg;
}

QwtPlotCurve *PlotItems::curve(const QString &name, bool rebuild)
{
    return curve(record(name), rebuild);
}

QwtPlotCurve *PlotItems::curve(PlotItemRecord &r, bool rebuild)
{
    if (rebuild) {
        delete r.curve;
        r.curve = nullptr;
    }
    if (!r.curve) {
        r.curve = newCurve();
        attach(r.curve);
    }
    return r.curve;
}

NetMarker *PlotItems::arrowMarker(const QString &name, bool rebuild, int size)
{
    PlotItemRecord &r = record(name);
    if (rebuild)
        deleteArrow(r);
    if (!r.arrow) {
        auto *marker = new NetMarker;
        prepare(marker);
        marker->setVisible(false);
        r.arrow.m_marker = marker;
        if (size != -1) {
            // All arrows of a size look alike: one symbol serves them.
            marker->setSharedSymbol(NetMarker::arrowSymbol(size));
            attach(marker);
        }
    }
    return r.arrow;
}

void PlotItems::deleteLabel(PlotItemRecord &r)
{
    delete r.label.m_marker;
    r.label = PlotItemLabel();
}

void PlotItems::deleteArrow(PlotItemRecord &r)
{
    delete r.arrow.m_marker;
    delete r.arrow.m_due;
    r.arrow.m_marker = nullptr;
    r.arrow.m_due = nullptr;
}

NetMarker *PlotItems::newDueArrow(const PlotItemDueArrow &due)
{
    auto *marker = new NetMarker;
    prepare(marker);
    marker->setVisible(false);
    marker->setSharedSymbol(NetMarker::arrowSymbol(due.size));
    marker->rotationMode = due.rotationMode;
    marker->endPoint1 = due.endPoint1;
    marker->endPoint2 = due.endPoint2;
    marker->setValue(due.value);
    return marker;
}

bool PlotItems::setDueArrow(PlotItemRecord &r, int size, qint32 rotationMode, const QPointF &endPoint1,
                            const QPointF &endPoint2, const QPointF &value)
{
    if (r.arrow.m_marker)
        return false;
    if (!r.arrow.m_due)
        r.arrow.m_due = new PlotItemDueArrow;
    PlotItemDueArrow &due = *r.arrow.m_due;
    due.owner = this;
    due.size = size;
    due.rotationMode = rotationMode;
    due.endPoint1 = endPoint1;
    due.endPoint2 = endPoint2;
    due.value = value;
    return true;
}

void PlotItems::makeDueArrows(const std::vector<PlotItemRecord *> &due)
{
    std::vector<NetMarker *> made;
    made.reserve(due.size());
    for (PlotItemRecord *r : due) {
        if (!r || r->arrow.m_marker || !r->arrow.m_due)
            continue;
        NetMarker *marker = newDueArrow(*r->arrow.m_due);
        delete r->arrow.m_due;
        r->arrow.m_due = nullptr;
        r->arrow.m_marker = marker;
        made.push_back(marker);
    }
    if (made.empty())
        return;
    if (!plot || made.size() < 8) {
        for (NetMarker *marker : made)
            attach(marker);
        return;
    }
    // Each arrow is attached while the plot's list is taken out (so that it
    // lands in an empty list), and the arrows then go into the list where
    // attaching them one by one would have put them: after every item of
    // their z and below, in their order.
    auto &list = const_cast<QwtPlotItemList &>(plot->itemList());
    QwtPlotItemList others;
    others.swap(list);
    for (NetMarker *marker : made)
        marker->attach(plot);
    QwtPlotItemList arrows;
    arrows.swap(list);
    const double z = made.front()->z();
    const auto at = std::upper_bound(others.begin(), others.end(), z,
                                     [](double value, const QwtPlotItem *item) { return value < item->z(); });
    const int split = int(at - others.begin());
    QwtPlotItemList merged;
    merged.reserve(others.size() + arrows.size());
    for (int i = 0; i < split; ++i)
        merged.append(others.at(i));
    merged.append(arrows);
    for (int i = split; i < others.size(); ++i)
        merged.append(others.at(i));
    list.swap(merged);
}

NetMarker *PlotItemArrow::get() const
{
    if (!m_marker && m_due) {
        PlotItems *owner = m_due->owner;
        NetMarker *marker = PlotItems::newDueArrow(*m_due);
        delete m_due;
        m_due = nullptr;
        m_marker = marker;
        if (owner)
            owner->attach(marker);
    }
    return m_marker;
}

qint32 PlotItemArrow::rotationMode() const
{
    if (m_marker)
        return m_marker->rotationMode;
    return m_due ? m_due->rotationMode : 0;
}

void PlotItems::deleteSvgMarker(PlotItemRecord &r)
{
    delete r.svg;
    r.svg = nullptr;
}

bool PlotItems::hasLabel(const QString &name) const
{
    const PlotItemRecord *r = find(name);
    return r && r->label;
}

bool PlotItems::hasSymbol(const QString &name) const
{
    const PlotItemRecord *r = find(name);
    return r && (r->symbol || r->svg);
}

bool PlotItems::isOn(const QString &name) const
{
    return isOn(find(name));
}

bool PlotItems::isOn(const PlotItemRecord *record)
{
    return record && record->state == stateOn();
}

void PlotItems::setStateOn(const QString &name)
{
    record(name).state = stateOn();
}

void PlotItems::setStateOff(const QString &name)
{
    record(name).state = stateOff();
}

bool PlotItems::isCurveVisible(const QString &name) const
{
    const PlotItemRecord *r = find(name);
    return r && r->curve && r->curve->isVisible();
}

bool PlotItems::isSymbolVisible(const QString &name) const
{
    const PlotItemRecord *r = find(name);
    return r && isSymbolVisible(*r);
}

bool PlotItems::isSymbolVisible(const PlotItemRecord &record)
{
    if (record.symbol)
        return record.symbol->isVisible();
    return record.svg && record.svg->isVisible();
}

bool PlotItems::setSymbolVisible(const QString &name, bool on)
{
    PlotItemRecord *r = find(name);
    return r && setSymbolVisible(*r, on);
}

bool PlotItems::setSymbolVisible(PlotItemRecord &record, bool on)
{
    PlotItemRecord *r = &record;
    if (r->symbol)
        r->symbol->setVisible(on);
    else if (r->svg)
        r->svg->setVisible(on);
    else
        return false;
    return true;
}

bool PlotItems::setCurveVisible(const QString &name, bool on)
{
    PlotItemRecord *r = find(name);
    if (!r || !r->curve)
        return false;
    r->curve->setVisible(on);
    return true;
}

void PlotItems::hideSymbolsAndLabel(const QString &name)
{
    if (PlotItemRecord *r = find(name))
        hideSymbolsAndLabel(*r);
}

void PlotItems::hideSymbolsAndLabel(PlotItemRecord &record)
{
    PlotItemRecord *r = &record;
    // A due label is hidden already.
    if (QwtPlotMarker *label = r->label.made())
        label->setVisible(false);
    // An arrow that is due is hidden already.
    if (NetMarker *arrow = r->arrow.made())
        arrow->setVisible(false);
    if (r->symbol)
        r->symbol->setVisible(false);
    else if (r->svg)
        r->svg->setVisible(false);
    if (r->curve)
        r->curve->setVisible(r->state == stateOn());
}

void PlotItems::hideElement(const QString &name)
{
    if (PlotItemRecord *r = find(name))
        hideElement(*r);
}

void PlotItems::hideElement(PlotItemRecord &record)
{
    PlotItemRecord *r = &record;
    if (r->symbol)
        r->symbol->setVisible(false);
    else if (r->svg)
        r->svg->setVisible(false);
    if (QwtPlotMarker *label = r->label.made())
        label->setVisible(false);
    if (r->curve)
        r->curve->setVisible(false);
}

double PlotItems::symbolExtent(const QString &name) const
{
    const PlotItemRecord *r = find(name);
    return r ? symbolExtent(*r) : 0.0;
}

double PlotItems::symbolExtent(const PlotItemRecord &record)
{
    const PlotItemRecord *r = &record;
    if (r->symbol) {
        const QwtSymbol *symbol = r->symbol->symbol();
        if (!symbol)
            return 0.0;
        const QRect box = symbol->boundingRect();
        return 0.7 * std::max(box.width(), box.height());
    }
    if (r->svg) {
        const QRectF box = r->svg->boundingRect();
        return 0.7 * std::max(box.width(), box.height());
    }
    return 0.0;
}

void PlotItems::setSelectionStyle()
{
    const QString penColor = tarvoGeneralProps::get(QStringLiteral("element selection pen color"));
    if (penColor == QLatin1String("none") || penColor.simplified().isEmpty()) {
        selectionPen = QPen(Qt::NoPen);
    } else {
        QColor color;
        color.setNamedColor(penColor);
        color.setAlpha(qBound(0, tarvoGeneralProps::get(QStringLiteral("element selection pen alpha")).toInt(), 255));
        selectionPen = QPen(color);
    }

    const QString brushColor = tarvoGeneralProps::get(QStringLiteral("element selection brush color"));
    if (brushColor == QLatin1String("none") || brushColor.simplified().isEmpty()) {
        selectionBrush = QBrush(Qt::NoBrush);
    } else {
        QColor color;
        color.setNamedColor(brushColor);
        color.setAlpha(qBound(0, tarvoGeneralProps::get(QStringLiteral("element selection brush alpha")).toInt(), 255));
        selectionBrush = QBrush(color, Qt::SolidPattern);
    }
    // Only the plain patterns: gradient and texture styles need data a
    // setting cannot give, and other numbers name no style.
    const int style = tarvoGeneralProps::get(QStringLiteral("element selection brush style")).toInt();
    if (style >= Qt::NoBrush && style <= Qt::DiagCrossPattern)
        selectionBrush.setStyle(Qt::BrushStyle(style));
    else
        qDebug() << "element selection brush style" << style << "is no brush pattern; kept"
                 << selectionBrush.style();
}

void PlotItems::addExtraOutline(const double *x, const double *y, int count)
{
    if (!extraOutlines) {
        extraOutlines = new SelectionOutlines(selectionPen, selectionBrush);
        extraOutlines->setZ(0.0);
        attach(extraOutlines);
    }
    extraOutlines->append(x, y, count);
}

int PlotItems::extraCount() const
{
    return extraOutlines ? extraOutlines->count() : 0;
}

bool PlotItems::clearExtraItems()
{
    if (!extraOutlines)
        return false;
    const bool had = extraOutlines->count() > 0;
    SelectionOutlines *item = extraOutlines;
    extraOutlines = nullptr;
    item->detach();
    delete item;
    return had;
}

void PlotItems::hideExtraItems()
{
    if (extraOutlines)
        extraOutlines->setVisible(false);
}

bool PlotItems::extraCurveContains(int index, const QPointF &p) const
{
    if (!extraOutlines)
        return false;
    const QPolygonF outline = extraOutlines->outline(index);
    if (outline.size() < 5)
        return false;
    // The sign of each edge's cross product tells on which side the point
    // lies; inside means the same side of all four edges, whichever way the
    // outline runs.  On an edge (a zero product) is outside.
    int positive = 0;
    int negative = 0;
    for (int k = 0; k < 4; ++k) {
        const QPointF a = outline.at(k);
        const QPointF b = outline.at(k + 1);
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        if (cross > 0.0)
            ++positive;
        else if (cross < 0.0)
            ++negative;
    }
    return positive == 4 || negative == 4;
}

void PlotItems::createRectCurve()
{
    delete rectCurve;
    rectCurve = newCurve();
    rectCurve->setPen(QPen(Qt::red));
    rectCurve->setVisible(false);
    rectCurve->setZ(500.0);
    attach(rectCurve);
}

void PlotItems::setRectCurve(const double *x, const double *y)
{
    if (!rectCurve)
        return;
    rectCurve->setSamples(x, y, 5);
    rectCurve->setVisible(true);
}

void PlotItems::hideRectCurve()
{
    if (rectCurve)
        rectCurve->setVisible(false);
}
