#pragma once
// The search dock and the element search behind it.
//
// TarvoSearch::search finds, for a search definition, every property of the
// given elements that satisfies it, makes one result row per such property
// and marks each element with a row by "isSearchResult" = "1" (removing the
// mark from every other element it visits).  It needs no dock: it keeps no
// state between runs and runs on the GUI thread.
//
// The dock holds four criteria (name, value, type, property) or a formula in
// which "@ELE" stands for the element, searches all elements of the network
// with them, lists the rows, keeps the last ten searches, hands the current
// search to the categories dock, follows the current element of the main
// window and writes the rows to a CSV file.

#include "searchparams.h"

#include <QDockWidget>
#include <QList>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class NetData;
class QAction;
class QTreeWidgetItem;
class TarvoNetObjectCats;
class element;

namespace Ui {
class TarvoSearch;
}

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

    // The categories dock that receives the fromSearch row and new
    // categories (not owned).
    void setObjectCats(TarvoNetObjectCats *cats);
    TarvoNetObjectCats *objectCats() const;

    // Emit markSearchResults with the closure flag false / true and additive
    // false; no widget of the form calls them.
    void on_pushButton_select_clicked();
    void on_pushButton_select_and_closure_clicked();

    // The text of a last-searches entry: name, type, prop, searchString and
    // formula joined by the separator "  __|__  ".
    QString lastSearchEntry() const;
    // The entries of the last-searches menu, newest first.
    QStringList lastSearches() const;
    // The current search list handed to the categories dock: name, type,
    // prop, then the last formula when there is one, else searchString.
    QStringList currentSearchList() const;
    // The formula of the next search and that of the last formula search.
    QString formula() const { return m_formula; }
    QString lastFormula() const { return m_lastFormula; }
    // The criterion field last changed or confirmed.
    QWidget *lastField() const { return m_lastField; }
    // The formula toggle of the value field.
    QAction *formulaToggle() const { return m_formulaToggle; }
    QAction *selectAction() const { return m_selectAction; }
    QAction *selectClosureAction() const { return m_selectClosureAction; }
    QAction *addAction() const { return m_addAction; }
    QAction *replaceAction() const { return m_replaceAction; }

    // The rows as they are shown into `fileName`: five search lines, an
    // empty line, the header and one line per row, Latin-1.  False, with a
    // warning naming the file, when it cannot be written; a character that
    // Latin-1 lacks is written as "?" and reported in a warning.
    bool writeResultsFile(const QString &fileName);

    // The separator of a last-searches entry.
    static const QString separator;

signals:
    void elementMarked(QString elName);
    void markSearchResults(bool topoClosure, bool additive);
    void itemDoubleClicked(QTreeWidgetItem *item, int column);
    void showInTable();
    void searchCompleted();

public slots:
    void defineSearch(QStringList searchDef, bool regex);
    void enterLastField();
    void on_pushButton_search_clicked();
    void on_pushButton_regex_clicked();
    void on_pushButton_regex_toggled(bool checked);
    void updateSearchItems(element *e, QString oldName);
    void updateSearchItems(element *e);
    bool select(QString element);
    void searchWithFormula();
    SearchParams searchParams() const;
    void updateLastSearchesMenu();
    void resetToSavedSearch(QAction *action);

    void on_lineEdit_name_textChanged(QString arg1);
    void on_lineEdit_searchString_textChanged(QString arg1);
    void on_lineEdit_type_textChanged(QString arg1);
    void on_lineEdit_prop_textChanged(QString arg1);
    void on_lineEdit_name_returnPressed();
    void on_lineEdit_searchString_returnPressed();
    void on_lineEdit_type_returnPressed();
    void on_lineEdit_prop_returnPressed();

    void on_pushButton_formula_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_addCat_clicked();
    void on_pushButton_toTable_clicked();
    void on_treeWidget_searchResults_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_treeWidget_searchResults_currentItemChanged(QTreeWidgetItem *current,
                                                        QTreeWidgetItem *previous);
    void on_toolButton_clear_clicked();

protected:
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Formula mode on or off, as the toggle says.
    void onFormulaToggled(bool checked);
    // Both formulas cleared, then a search.
    void searchWithoutFormula();
    // A drag is accepted when it carries text: as a move when it starts in
    // this dock, with its proposed action otherwise.
    bool acceptDrag(QDropEvent *event);

    std::unique_ptr<Ui::TarvoSearch> ui;
    NetData *m_netData;
    QPointer<TarvoNetObjectCats> m_cats;
    QString m_name;
    QString m_searchString;
    QString m_type;
    QString m_prop;
    QString m_formula;
    QString m_lastFormula;
    QWidget *m_lastField = nullptr;
    QMenu m_lastSearchesMenu;
    QStringList m_lastSearches;
    QAction *m_formulaToggle = nullptr;
    QAction *m_selectAction = nullptr;
    QAction *m_selectClosureAction = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_replaceAction = nullptr;
    QPalette m_paletteBeforeFormula;
    bool m_paletteSaved = false;
};
