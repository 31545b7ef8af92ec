#pragma once
// The search dock and the element search behind it.
//
// TarvoSearch::search finds, for a search definition, every property of the
// given elements that satisfies it, makes one result row per such property
// and marks each element with a row by "isSearchResult" = "1" (removing the
// mark from every other element it visits).  It needs no dock: it keeps no
// state between runs and runs on the GUI thread.

#include "searchparams.h"

#include <QDockWidget>
#include <QList>
#include <QString>

class NetData;
class QTreeWidgetItem;
class element;

class TarvoSearch : public QDockWidget
{
    Q_OBJECT

public:
    // The dock over `netData` (not owned; the network searched and marked).
    explicit TarvoSearch(NetData *netData, QWidget *parent = nullptr);
    ~TarvoSearch() override;

    // Searches `eles` in their order and returns the new result rows in the
    // order made; the caller owns them.  Five columns: element name, element
    // type, property key, the value as displayed (converted from its default
    // unit into the BRESK convention, then label-formatted) and the BRESK unit.
    //
    // Criteria compare without regard to case; a regular expression matches
    // anywhere in the text, an empty criterion matches everything, one that
    // does not compile matches nothing.  Hidden properties are skipped,
    // "type" excepted.  With a formula, "@ELE" is replaced by the element
    // and a result of exactly "0" is no hit.  A formula that fails to
    // evaluate stops the search with a warning: the rows made so far are
    // returned, and the elements not searched yet lose their marks.
    // `netData` is needed for the formula.
    static QList<QTreeWidgetItem *> search(const SearchParams &params, const QList<element *> &eles,
                                           NetData *netData);

    // The element name with the formula's operator characters
    // < > * + - . / and the vertical bar written as entities, which the
    // formula engine turns back after splitting at its operators.
    static QString escapeForFormula(QString name);

private:
    NetData *m_netData;
};
