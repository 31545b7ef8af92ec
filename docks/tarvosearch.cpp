#include "tarvosearch.h"

#include "loading/formulaeval.h"
#include "loading/formulas.h"
#include "model/element.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegExp>
#include <QStringList>
#include <QTreeWidgetItem>

#include <iterator>

namespace {

// One criterion of a search, compiled once per search.
class Criterion
{
public:
    explicit Criterion(const QString &pattern)
        : m_any(pattern.isEmpty()), m_rx(pattern, Qt::CaseInsensitive, QRegExp::RegExp)
    {
        m_rx.setMinimal(false);
        m_valid = m_rx.isValid();
    }

    // An empty pattern is satisfied by every text, an invalid one by none;
    // otherwise the expression must match somewhere in the text.
    bool matches(const QString &text)
    {
        if (m_any)
            return true;
        return m_valid && m_rx.indexIn(text) != -1;
    }

private:
    bool m_any;
    bool m_valid = false;
    QRegExp m_rx;
};

// The key that a property criterion "^key$" names when the key is made of
// ASCII letters, digits, "_" and "-" only, else an empty text.  Keys are
// unique regardless of letter case, so such a criterion can match one
// property at most, which is then looked up instead of walking all of them
// (the usual criterion "^name$" on large networks).
QString exactKeyOf(const QString &pattern)
{
    if (pattern.size() < 3 || !pattern.startsWith(QLatin1Char('^'))
        || !pattern.endsWith(QLatin1Char('$')))
        return QString();
    const QString key = pattern.mid(1, pattern.size() - 2);
    for (const QChar c : key) {
        const ushort u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                          || u == '_' || u == '-';
        if (!word)
            return QString();
    }
    return key;
}

// Removes the search mark; returns its map node (empty when there was none).
element::node_type takeMark(element &ele)
{
    const auto it = ele.find(keyIsSearchResult);
    if (it == ele.end())
        return element::node_type();
    return ele.extract(it);
}

// Sets the search mark to "1", reusing the node of the old mark if any.
void setMark(element &ele, element::node_type &oldMark)
{
    if (QString *mark = findPtr(ele, keyIsSearchResult)) {
        *mark = QStringLiteral("1");
        return;
    }
    if (oldMark) {
        oldMark.mapped() = QStringLiteral("1");
        ele.insert(std::move(oldMark));
        return;
    }
    ele[keyIsSearchResult] = QStringLiteral("1");
}

// The value of column 3: converted from the property's default unit into the
// BRESK convention, then in the property's label format.
QString displayedValue(const QString &key, const QString &value, const PropertyFormats &formats)
{
    QString text = value;
    const QString unit = defaultUnitName(key);
    if (!unit.isEmpty())
        text = convertValueText(text, unit, conventionUnitName(key));
    return formats.formatLabelValue(key, text);
}

} // namespace

TarvoSearch::TarvoSearch(NetData *netData, QWidget *parent)
    : QDockWidget(parent), m_netData(netData)
{
    setObjectName(QStringLiteral("TarvoSearch"));
    setWindowTitle(QStringLiteral("Search"));
}

TarvoSearch::~TarvoSearch() = default;

QString TarvoSearch::escapeForFormula(QString name)
{
    // < > * + - . / in this order, then the bar, which the formula files
    // leave as it is in their own names.
    Formulas::encodeOperators(name);
    name.replace(QLatin1Char('|'), QLatin1String("&#124;"));
    return name;
}

QList<QTreeWidgetItem *> TarvoSearch::search(const SearchParams &params, const QList<element *> &eles,
                                             NetData *netData)
{
    QElapsedTimer timer;
    timer.start();

    Criterion nameRx(params.name);
    Criterion valueRx(params.searchString);
    Criterion typeRx(params.type);
    Criterion propRx(params.prop);
    const QString exactKey = exactKeyOf(params.prop);

    const PropertyFormats &formats = NetMetaData::instance()->propertyFormats;
    const QString placeholder = QStringLiteral("@ELE");
    const QString zero = QStringLiteral("0");

    QList<QTreeWidgetItem *> rows;
    int skipped = 0;
    bool failed = false;

    int index = 0;
    for (; index < eles.size() && !failed; ++index) {
        element *ele = eles.at(index);
        if (!ele)
            continue;
        // The mark of the search before, taken out of the element; a hit
        // puts it back, so that repeated searches allocate no marks.
        element::node_type oldMark = takeMark(*ele);

        const QString *namePtr = findPtr(*ele, keyName);
        const QString *typePtr = findPtr(*ele, keyType);
        if (!namePtr || !typePtr) {
            ++skipped;
            continue;
        }
        // Copies: the element's map changes below (the mark).
        const QString eleName = *namePtr;
        const QString eleType = *typePtr;

        if (params.regex) {
            if (!nameRx.matches(eleName))
                continue;
        } else if (!eleName.contains(params.name, Qt::CaseInsensitive)) {
            continue;
        }
        if (!typeRx.matches(eleType))
            continue;

        // Every property, or the one that an exact key criterion can match.
        auto it = ele->begin();
        auto last = ele->end();
        if (!exactKey.isEmpty()) {
            it = ele->find(exactKey);
            if (it != last)
                last = std::next(it);
        }
        QString formula; // with the element in place of "@ELE", made on first use
        for (; it != last; ++it) {
            const QString &key = it->first;
            if (isHiddenProp(key) && key.compare(keyType, Qt::CaseInsensitive) != 0)
                continue;
            if (!propRx.matches(key) || !valueRx.matches(it->second))
                continue;

            if (!params.formula.isEmpty()) {
                if (formula.isNull()) {
                    formula = params.formula;
                    formula.replace(placeholder, QLatin1Char('@') + escapeForFormula(eleName),
                                    Qt::CaseSensitive);
                }
                QString equation;
                QString result;
                if (!netData || evaluateFormula(formula, equation, result, netData) != 0) {
                    failed = true;
                    break;
                }
                if (result == zero)
                    continue;
            }

            setMark(*ele, oldMark);
            rows.append(new QTreeWidgetItem(QStringList{eleName, eleType, key,
                                                        displayedValue(key, it->second, formats),
                                                        conventionUnitName(key)}));
        }
    }

    if (failed) {
        // The elements after the failing one are not searched; they lose the
        // marks of an earlier search, so that the marks stand for the rows
        // returned.
        for (; index < eles.size(); ++index) {
            if (element *ele = eles.at(index))
                takeMark(*ele);
        }
    }
    if (skipped > 0)
        qWarning().noquote() << QStringLiteral("Search skipped %1 element(s) without name or type")
                                    .arg(skipped);

    TarvoMsg::debug(QStringLiteral("Time for search: ")
                    + QString::number(double(timer.elapsed()) * 0.001));
    if (failed)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Formula not ok! Search stopped (incomplete)!"));
    return rows;
}
