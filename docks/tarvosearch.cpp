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

    const PropertyFormats &formats = NetMetaData::instance()->propertyFormats;
    const QString placeholder = QStringLiteral("@ELE");
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");

    QList<QTreeWidgetItem *> rows;
    int skipped = 0;
    bool failed = false;

    int index = 0;
    for (; index < eles.size() && !failed; ++index) {
        element *ele = eles.at(index);
        if (!ele)
            continue;
        ele->erase(keyIsSearchResult);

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

        QString formula; // with the element in place of "@ELE", made on first use
        for (auto it = ele->begin(); it != ele->end(); ++it) {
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

            (*ele)[keyIsSearchResult] = one;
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
                ele->erase(keyIsSearchResult);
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
