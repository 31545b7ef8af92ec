/*
 * Runs element searches for the dock and shows, marks, stores and exports their hits. Text typed
 * into the criterion fields reaches the members through the textChanged slots; searchWithFormula
 * turns those members into a SearchParams, lets the static search test the network's elements, and
 * fills the tree with the returned rows. Callers that want a plain search go through
 * searchWithoutFormula, which empties both formulas first, while the formula dialog calls
 * searchWithFormula directly. The formula toggle decides whether the value field is read as a
 * pattern or as a formula. A mark inside each element records whether the latest visit produced a
 * row for it.
 */
#include "tarvosearch.h"
#include "ui_tarvosearch.h"

#include "loading/formulaeval.h"
#include "loading/formulas.h"
#include "model/element.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "docks/propertykey.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/userpatterns.h"
#include "plot/guardedentry.h"
#include "services/safewrite.h"
#include "services/tarvodialogs.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"
#include "services/utilities.h"

#include <QActionGroup>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QRegExp>
#include <QStringList>
#include <QTreeWidgetItem>

#include <iterator>

namespace {

// One criterion of a search, compiled once per search.
class Criterion
{
public:
    // The pattern is compiled even when it is empty, but m_any then answers before the expression
    // is consulted. Validity is read once here, so matches costs no further check per text.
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

// Removes the search mark; returns its map node (empty when there was none).
element::node_type takeMark(element &ele)
{
    // The entry is detached rather than erased, so its allocation survives in the returned handle.
    // If the caller lets the handle go out of scope, the mark is gone for good.
    const auto it = ele.find(keyIsSearchResult);
    if (it == ele.end())
        return element::node_type();
    return ele.extract(it);
}

// Sets the search mark to "1", reusing the node of the old mark if any.
void setMark(element &ele, element::node_type &oldMark)
{
    // An element with several matching properties comes here once per row. From the second row on
    // the mark is already in place and oldMark has been used up, so this test has to come first.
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
    // A property without a default unit skips the conversion, and its text goes to the formatter
    // as stored.
    const QString unit = defaultUnitName(key);
    if (!unit.isEmpty())
        text = convertValueText(text, unit, conventionUnitName(key));
    return formats.formatLabelValue(key, text);
}

// A result row.  It sorts as every tree item does, by the display texts of
// the sort column compared with QString::localeAwareCompare, but reads the
// texts it was made with instead of building two variants per comparison
// (a search over a large network sorts a row per element).  A display text
// set later makes it compare as a plain item.
class ResultRow : public QTreeWidgetItem
{
public:
    // The texts are kept twice, in the base item and in m_texts. While the base constructor runs,
    // virtual calls do not reach the setData below, so filling the item cannot empty the copy.
    explicit ResultRow(const QStringList &texts) : QTreeWidgetItem(texts), m_texts(texts) {}

    void setData(int column, int role, const QVariant &value) override
    {
        QTreeWidgetItem::setData(column, role, value);
        // setText also arrives here, with the display role. Dropping the whole copy makes the size
        // test in operator< fail for every column, which sends the comparison to the base class
        // and the current texts.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_texts.clear();
    }

    bool operator<(const QTreeWidgetItem &other) const override
    {
        // An item outside a tree is compared by column 0. Values are compared as text too, so "10"
        // sorts before "9".
        const QTreeWidget *tree = treeWidget();
        const int column = tree ? tree->sortColumn() : 0;
        const auto *row = dynamic_cast<const ResultRow *>(&other);
        if (!row || column < 0 || column >= m_texts.size() || column >= row->m_texts.size())
            return QTreeWidgetItem::operator<(other);
        return m_texts.at(column).localeAwareCompare(row->m_texts.at(column)) < 0;
    }

private:
    QStringList m_texts;
};

} // namespace

// Joins the parts of a last-searches entry and splits them again in resetToSavedSearch, so both
// directions depend on this exact text, blanks included.
const QString TarvoSearch::separator = QStringLiteral("  __|__  ");

TarvoSearch::TarvoSearch(NetData *netData, QWidget *parent)
    : QDockWidget(parent), ui(new Ui::TarvoSearch), m_netData(netData)
{
    // setupUi also connects the on_... slots by name, so from here on setting a field's text runs
    // its textChanged slot. The one for the value field uses m_formulaToggle, so that field must
    // not be changed before the toggle has been created below.
    ui->setupUi(this);

    // The menu's own signal: it reports a choice made through the button
    // and one made by triggering an entry directly.
    ui->toolButton_lastSearches->setMenu(&m_lastSearchesMenu);
    connect(&m_lastSearchesMenu, &QMenu::triggered, this, &TarvoSearch::resetToSavedSearch);

    QTreeWidget *tree = ui->treeWidget_searchResults;
    const int widths[5] = {120, 40, 120, 120, 100};
    for (int c = 0; c < 5; ++c)
        tree->setColumnWidth(c, widths[c]);
    // This also sets the header's sort indicator, which searchWithFormula reads later to decide
    // whether a second sort is needed.
    tree->sortByColumn(0, Qt::AscendingOrder);

    m_name.clear();
    m_searchString.clear();
    m_type.clear();
    // The starting property criterion admits only the key "name", so a first search normally lists
    // an element once instead of once per property.
    ui->lineEdit_prop->setText(QStringLiteral("^name$"));
    m_prop = ui->lineEdit_prop->text();
    // Set after the property text, because that setText has just made the property field the last
    // one.
    m_lastField = ui->lineEdit_name;

    m_formulaToggle = ui->lineEdit_searchString->addAction(
        QIcon(QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/actions/funct.png")),
        QLineEdit::TrailingPosition);
    m_formulaToggle->setCheckable(true);
    m_formulaToggle->setToolTip(
        QStringLiteral("Formula Search\nUse ELE to refer to current element, e.g. p@ELE>0.1"));
    connect(m_formulaToggle, &QAction::toggled, this, &TarvoSearch::onFormulaToggled);

    // "Select" and "Select+Closure" behind the select button; the action last
    // chosen becomes the button's own.
    m_selectAction = new QAction(QStringLiteral("Select"), this);
    m_selectClosureAction = new QAction(QStringLiteral("Select+Closure"), this);
    // The button shows its action's tool tip.
    for (QAction *a : {m_selectAction, m_selectClosureAction})
        a->setToolTip(QStringLiteral("select in net"));
    auto *selectMenu = new QMenu(ui->toolButton_select);
    selectMenu->addAction(m_selectAction);
    selectMenu->addAction(m_selectClosureAction);
    ui->toolButton_select->setMenu(selectMenu);
    ui->toolButton_select->setDefaultAction(m_selectAction);
    // Choosing an entry triggers its action and also makes it the default, so the next plain click
    // on the button repeats the same kind of selection.
    connect(selectMenu, &QMenu::triggered, ui->toolButton_select,
            &QToolButton::setDefaultAction);
    // m_addAction is created only further down. That works because the lambda reads the member
    // when the action is triggered, not when the connection is made.
    connect(m_selectAction, &QAction::triggered, this,
            [this] { emit markSearchResults(false, m_addAction->isChecked()); });
    connect(m_selectClosureAction, &QAction::triggered, this,
            [this] { emit markSearchResults(true, m_addAction->isChecked()); });

    m_addAction = new QAction(QStringLiteral("add"), this);
    m_replaceAction = new QAction(QStringLiteral("replace"), this);
    auto *modes = new QActionGroup(this);
    // Exactly one of the two modes is checked at a time, so the state of m_addAction alone
    // supplies the additive flag of markSearchResults.
    modes->setExclusive(true);
    for (QAction *a : {m_addAction, m_replaceAction}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    m_replaceAction->setChecked(true);
    auto *modeMenu = new QMenu(ui->toolButton_selMode);
    modeMenu->addAction(m_addAction);
    modeMenu->addAction(m_replaceAction);
    ui->toolButton_selMode->setMenu(modeMenu);
    ui->toolButton_selMode->setDefaultAction(m_replaceAction);
    // A click opens the menu instead of triggering the default action; that action is there to
    // show the current mode on the button.
    ui->toolButton_selMode->setPopupMode(QToolButton::InstantPopup);
    connect(modeMenu, &QMenu::triggered, ui->toolButton_selMode,
            &QToolButton::setDefaultAction);
}

// Defined here because the unique_ptr needs the complete Ui::TarvoSearch to delete it, and the
// header only declares that class.
TarvoSearch::~TarvoSearch() = default;

void TarvoSearch::setObjectCats(TarvoNetObjectCats *cats)
{
    // Held in a QPointer, which becomes null when the categories dock is destroyed; users of
    // m_cats therefore test it first.
    m_cats = cats;
}

TarvoNetObjectCats *TarvoSearch::objectCats() const
{
    return m_cats.data();
}

// Takes a snapshot of the members, not of the text fields. In formula mode the two differ, since a
// formula search empties m_searchString while the field still shows the formula.
SearchParams TarvoSearch::searchParams() const
{
    SearchParams p;
    p.name = m_name;
    p.searchString = m_searchString;
    p.type = m_type;
    p.prop = m_prop;
    p.regex = ui->pushButton_regex->isChecked();
    p.formula = m_formula;
    p.report = false;
    return p;
}

// The formula takes the place of the value text in the fourth entry. When such a list comes back
// through defineSearch, a formula containing "@ELE" lands in the value field and switches the
// formula mode on again.
QStringList TarvoSearch::currentSearchList() const
{
    return {m_name, m_type, m_prop, m_lastFormula.isEmpty() ? m_searchString : m_lastFormula};
}

// Unlike currentSearchList this keeps value and formula apart, giving five parts. An empty
// criterion stays as an empty part, so the positions are fixed.
QString TarvoSearch::lastSearchEntry() const
{
    return QStringList{m_name, m_type, m_prop, m_searchString, m_formula}.join(separator);
}

QStringList TarvoSearch::lastSearches() const
{
    return m_lastSearches;
}

// Performs a complete search of the network with the present members. With the toggle on, the
// formula comes from the value field; with it off, m_formula is used as the caller left it, which
// is how the formula dialog passes its text.
void TarvoSearch::searchWithFormula()
{
    guardedEntry("TarvoSearch::searchWithFormula", [&] {
        if (m_formulaToggle->isChecked()) {
            m_formula = ui->lineEdit_searchString->text().trimmed();
            // Otherwise the formula text would also be applied as a pattern to every property
            // value and would filter out nearly all hits. onFormulaToggled fetches the field's
            // text again when the mode ends.
            m_searchString.clear();
            m_lastFormula = m_formula;
        }
        QTreeWidget *tree = ui->treeWidget_searchResults;
        // With sorting on, the tree would sort rows as they are inserted; it is switched on again
        // once all of them are in. Clearing deletes the rows of the previous search.
        tree->setSortingEnabled(false);
        tree->clear();

        QElapsedTimer timer;
        timer.start();
        // These are addresses of elements inside the network's own containers, so no element may
        // be removed while the search runs. Without a network the list stays empty and the result
        // is "Found: 0".
        QList<element *> eles;
        if (m_netData) {
            eles.reserve(int(m_netData->nodes.size() + m_netData->edges.size()
                             + m_netData->tBoxes.size() + m_netData->assembledSubnets.size()));
            for (elements *c : {&m_netData->nodes, &m_netData->edges, &m_netData->tBoxes,
                                &m_netData->assembledSubnets})
                for (auto &entry : *c)
                    eles.append(&entry.second);
        }
        TarvoMsg::debug(QStringLiteral("TarvoSearch prep time: %1")
                            .arg(double(timer.nsecsElapsed()) * 1e-9));

        const SearchParams params = searchParams();
        const QList<QTreeWidgetItem *> rows = search(params, eles, m_netData);
        // The tree takes over the ownership of the rows that search handed out.
        tree->addTopLevelItems(rows);
        // Column 3, the value, is left out and keeps its width however long a value is.
        for (int c : {0, 1, 2, 4})
            tree->resizeColumnToContents(c);
        // Switching sorting on sorts by the header's indicator; when that is
        // the name column ascending already, sorting by it again would only
        // repeat the same stable sort of every row.  After a sort by another
        // column the rows are sorted by that and then by name, so rows of
        // one name keep that column's order.
        const QHeaderView *header = tree->header();
        const bool byName = header->sortIndicatorSection() == 0
                            && header->sortIndicatorOrder() == Qt::AscendingOrder;
        tree->setSortingEnabled(true);
        if (!byName)
            tree->sortByColumn(0, Qt::AscendingOrder);
        // A criterion that is no valid expression finds nothing: said in
        // the count and in a warning, not left to an empty list.
        auto caption = [](const QLabel *label) {
            QString text = label->text().trimmed();
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            return text;
        };
        std::vector<NamedPattern> criteria{{caption(ui->label_searchString), params.searchString},
                                           {caption(ui->label_type), params.type},
                                           {caption(ui->label_prop), params.prop}};
        // The name is an expression only in regex mode; in plain mode something like "a(" is
        // ordinary text and must not be reported as invalid. Inserting it in front keeps the order
        // of the fields in the warning.
        if (params.regex)
            criteria.insert(criteria.begin(), NamedPattern{caption(ui->label_name), params.name});
        const QStringList invalid = invalidPatterns(criteria);
        ui->label_found->setText(invalid.isEmpty()
                                     ? QStringLiteral("Found: %1").arg(rows.size())
                                     : QStringLiteral("Found: %1 (invalid regular expression)").arg(rows.size()));

        updateLastSearchesMenu();
        emit searchCompleted();
        // The warning comes last, when the list, the count and the menu are up to date and the
        // receivers of searchCompleted have been told.
        if (!invalid.isEmpty())
            TarvoMsg::message(TarvoMsg::MsgWarning,
                              invalid.join(QLatin1Char('\n')) + QStringLiteral("\nNo element matches it."),
                              this);
    });
}

// Clearing both formulas does not prevent a formula search: with the toggle on, searchWithFormula
// reads the formula afresh from the value field. It only keeps a formula left by the dialog from
// joining a plain search.
void TarvoSearch::searchWithoutFormula()
{
    m_formula.clear();
    m_lastFormula.clear();
    searchWithFormula();
}

// Expects name, type, property and value in this order and ignores a shorter list. The setText
// calls update the members through the textChanged slots, so nothing is copied here.
void TarvoSearch::defineSearch(QStringList searchDef, bool regex)
{
    if (searchDef.size() < 4)
        return;
    ui->lineEdit_name->setText(searchDef.at(0));
    ui->lineEdit_type->setText(searchDef.at(1));
    ui->lineEdit_prop->setText(searchDef.at(2));
    ui->lineEdit_searchString->setText(searchDef.at(3));
    // setChecked emits toggled but not clicked, so this does not start a search of its own and the
    // call below remains the only one.
    ui->pushButton_regex->setChecked(regex);
    searchWithoutFormula();
}

void TarvoSearch::enterLastField()
{
    // The dock is made visible and brought in front of docks tabbed with it before the focus moves
    // to the field.
    show();
    raise();
    if (m_lastField)
        m_lastField->setFocus(Qt::ShortcutFocusReason);
}

void TarvoSearch::on_pushButton_search_clicked()
{
    searchWithoutFormula();
}

// Reached by a click, not by setChecked, so switching the mode from code leaves the search to that
// code.
void TarvoSearch::on_pushButton_regex_clicked()
{
    searchWithoutFormula();
}

void TarvoSearch::on_pushButton_regex_toggled(bool checked)
{
    ui->lineEdit_name->setPlaceholderText(checked ? QStringLiteral("RegEx") : QString());
}

void TarvoSearch::on_pushButton_select_clicked()
{
    emit markSearchResults(false, false);
}

void TarvoSearch::on_pushButton_select_and_closure_clicked()
{
    emit markSearchResults(true, false);
}

// An empty old name makes the other overload look for rows under the element's present name.
void TarvoSearch::updateSearchItems(element *e)
{
    updateSearchItems(e, QString());
}

// Replaces the rows of one element after a change. After a renaming, oldName must be the name the
// rows were listed under; they would otherwise stay beside the new ones. The element is then
// searched again with the present criteria, which also renews or removes its mark.
void TarvoSearch::updateSearchItems(element *e, QString oldName)
{
    if (!e)
        return;
    guardedEntry("TarvoSearch::updateSearchItems", [&] {
        QElapsedTimer timer;
        timer.start();
        QTreeWidget *tree = ui->treeWidget_searchResults;
        // Removing rows can change the current item. With the signals blocked, that does not reach
        // the slot that emits elementMarked.
        const QSignalBlocker blocker(tree);
        tree->setSortingEnabled(false);
        if (oldName.isEmpty())
            oldName = e->value(QStringLiteral("name"));
        // Runs backwards because taking a row moves the later ones up. With hits at 2 and 3, an
        // upward loop would remove 2, find the other hit now at 2 and go on with 3, missing it. A
        // taken item belongs to the caller, hence the delete.
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
            if (tree->topLevelItem(i)->text(0).compare(oldName, Qt::CaseInsensitive) == 0)
                delete tree->takeTopLevelItem(i);
        }
        tree->addTopLevelItems(search(searchParams(), {e}, m_netData));
        tree->setCurrentItem(nullptr);
        ui->label_found->setText(QStringLiteral("Found: %1").arg(tree->topLevelItemCount()));
        TarvoMsg::debug(QStringLiteral("updateSearchItem: %1")
                            .arg(double(timer.nsecsElapsed()) * 1e-9));
    });
}

// Makes the first row of the named element current and tells whether there is one; without a match
// no row is current afterwards. The tree's signals are blocked during the change, so following an
// element from outside does not emit elementMarked in return.
bool TarvoSearch::select(QString element)
{
    bool found = false;
    guardedEntry("TarvoSearch::select", [&] {
        QTreeWidget *tree = ui->treeWidget_searchResults;
        const QTreeWidgetItem *current = tree->currentItem();
        // An element can have several rows. When one of them is already current it stays so,
        // instead of the selection jumping to the element's first row. The return leaves only the
        // lambda; found carries the answer out.
        if (current && current->text(0) == element) {
            found = true;
            return;
        }
        const QSignalBlocker blocker(tree);
        QTreeWidgetItem *match = nullptr;
        for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (item->text(0).compare(element, Qt::CaseInsensitive) == 0) {
                match = item;
                break;
            }
        }
        tree->setCurrentItem(match);
        found = match != nullptr;
    });
    return found;
}

void TarvoSearch::updateLastSearchesMenu()
{
    // Done before the duplicate test, so the categories dock receives the current search even when
    // the menu already lists it.
    if (m_cats)
        m_cats->updateTempCategory(currentSearchList());
    const QString entry = lastSearchEntry();
    if (m_lastSearches.contains(entry))
        return;
    // Makes room before the insertion: with ten entries the oldest goes, nine remain and the new
    // one makes ten again. A repeated search returned above and keeps its old place.
    while (m_lastSearches.size() >= 10)
        m_lastSearches.removeLast();
    m_lastSearches.prepend(entry);
    // Clearing deletes the actions the menu created for its entries, so no pointer to one may be
    // used after this.
    m_lastSearchesMenu.clear();
    for (const QString &text : qAsConst(m_lastSearches))
        m_lastSearchesMenu.addAction(text);
}

void TarvoSearch::resetToSavedSearch(QAction *action)
{
    if (!action)
        return;
    // The text is copied into parts before the search starts, because that search may rebuild the
    // menu and delete this action. Empty parts are kept so that each criterion stays at its
    // position.
    const QStringList parts = action->text().split(separator, QString::KeepEmptyParts);
    if (parts.size() >= 4)
        defineSearch(parts, false);
}

void TarvoSearch::onFormulaToggled(bool checked)
{
    QLineEdit *field = ui->lineEdit_searchString;
    if (checked) {
        // The normal palette is saved at the first switch to formula mode, before the field turns
        // green, and serves for every later return.
        if (!m_paletteSaved) {
            m_paletteBeforeFormula = field->palette();
            m_paletteSaved = true;
        }
        QPalette green = field->palette();
        green.setColor(QPalette::All, QPalette::Base, QColor(173, 255, 173));
        field->setPalette(green);
        field->setPlaceholderText(QStringLiteral("Formula"));
        return;
    }
    field->setPlaceholderText(QString());
    if (m_paletteSaved)
        field->setPalette(m_paletteBeforeFormula);
    // A formula search emptied m_searchString, so the value criterion is taken again from what the
    // field shows.
    m_searchString = field->text();
    m_formula.clear();
    m_lastFormula.clear();
}

void TarvoSearch::on_lineEdit_name_textChanged(QString arg1)
{
    m_name = arg1;
    m_lastField = ui->lineEdit_name;
}

void TarvoSearch::on_lineEdit_searchString_textChanged(QString arg1)
{
    m_searchString = arg1;
    m_lastField = ui->lineEdit_searchString;
    // The mode follows the text: "p@ELE>0.1" switches it on, and shortening that to "p@EL>0.1"
    // switches it off. Case counts, as it does when search replaces the placeholder.
    m_formulaToggle->setChecked(arg1.contains(QLatin1String("@ELE"), Qt::CaseSensitive));
}

void TarvoSearch::on_lineEdit_type_textChanged(QString arg1)
{
    m_type = arg1;
    m_lastField = ui->lineEdit_type;
}

void TarvoSearch::on_lineEdit_prop_textChanged(QString arg1)
{
    m_prop = arg1;
    m_lastField = ui->lineEdit_prop;
}

// Return without an edit emits no textChanged, so this slot and its three siblings record the last
// field themselves.
void TarvoSearch::on_lineEdit_name_returnPressed()
{
    m_lastField = ui->lineEdit_name;
    searchWithoutFormula();
}

void TarvoSearch::on_lineEdit_searchString_returnPressed()
{
    m_lastField = ui->lineEdit_searchString;
    searchWithoutFormula();
}

void TarvoSearch::on_lineEdit_type_returnPressed()
{
    m_lastField = ui->lineEdit_type;
    searchWithoutFormula();
}

void TarvoSearch::on_lineEdit_prop_returnPressed()
{
    m_lastField = ui->lineEdit_prop;
    searchWithoutFormula();
}

void TarvoSearch::on_pushButton_formula_clicked()
{
    m_formula = TarvoMsg::getText(nullptr, QStringLiteral("Enter formula"),
                                  QStringLiteral("Formula:"), m_formula,
                                  QStringLiteral("Use ELE to refer to current element,\ne.g. p@ELE>0.1 !"));
    if (m_formula.isEmpty())
        return;
    m_formula = m_formula.trimmed();
    m_lastFormula = m_formula;
    // In formula mode searchWithFormula takes the formula from the value field, so the field must
    // receive the new text first. With the mode off the field is left alone, and its text remains
    // a value criterion beside the formula.
    if (m_formulaToggle->isChecked())
        ui->lineEdit_searchString->setText(m_formula);
    // Not searchWithoutFormula, which would clear the formula just entered.
    searchWithFormula();
}

void TarvoSearch::on_pushButton_save_clicked()
{
    const QString fileName = TarvoDialogs::getSaveFileName(
        this, QStringLiteral("Choose File"), QStringLiteral("searchresults.csv"),
        QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
    if (fileName.isEmpty())
        return;
    writeResultsFile(fileName);
}

bool TarvoSearch::writeResultsFile(const QString &fileName)
{
    // Doubles inner quotes and ends the field with its separator: a"b becomes "a""b"; and so every
    // line, the header included, ends with a semicolon.
    auto quoted = [](QString text) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QStringLiteral("\";");
    };
    QString out;
    const std::pair<const char *, const QString *> lines[5] = {
        {"SearchString:", &m_searchString},
        {"NameRestriction:", &m_name},
        {"TypeRestriction:", &m_type},
        {"PropertyRestriction:", &m_prop},
        {"FormulaString:", &m_lastFormula}};
    for (const auto &line : lines)
        out += QLatin1String(line.first) + QLatin1Char(';') + quoted(*line.second)
               + QLatin1Char('\n');
    out += QLatin1Char('\n');
    for (const char *head : {"name", "type", "property", "value", "unit"})
        out += quoted(QLatin1String(head));
    out += QLatin1Char('\n');
    const bool comma = useComma();
    const QTreeWidget *tree = ui->treeWidget_searchResults;
    for (int i = 0, n = tree->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        for (int c = 0; c < 5; ++c) {
            // Only the value column is passed through the decimal comma conversion; names, types,
            // keys and units are written as shown.
            out += quoted(c == 3 ? valueWithDecimalComma(item->text(c), comma) : item->text(c));
        }
        out += QLatin1Char('\n');
    }

    bool replaced = false;
    // toLatin1 replaces silently, so the text is examined beforehand. Latin-1 ends at 0xFF: a
    // degree sign (0xB0) is kept, a capital omega (0x3A9) is not. The warning waits until the file
    // has been written.
    for (const QChar ch : qAsConst(out)) {
        if (ch.unicode() > 0xFF) {
            replaced = true;
            break;
        }
    }
    QString reason;
    if (!writeBytesSafely(fileName, out.toLatin1(), &reason)) {
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Could not write the search results to %1: %2")
                              .arg(fileName, reason),
                          this);
        return false;
    }
    if (replaced)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Characters that Latin-1 cannot hold were written as \"?\" "
                                         "in %1!")
                              .arg(fileName),
                          this);
    return true;
}

void TarvoSearch::on_pushButton_addCat_clicked()
{
    if (m_cats)
        m_cats->addCategory(currentSearchList(), QString());
}

void TarvoSearch::on_pushButton_toTable_clicked()
{
    emit showInTable();
}

void TarvoSearch::on_treeWidget_searchResults_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    emit itemDoubleClicked(item, 0);
}

void TarvoSearch::on_treeWidget_searchResults_currentItemChanged(QTreeWidgetItem *current,
                                                                 QTreeWidgetItem *previous)
{
    TarvoMsg::debug(QStringLiteral("Search item changed from %1 to %2")
                        .arg(previous ? previous->text(0) : QStringLiteral("null"),
                             current ? current->text(0) : QStringLiteral("null")));
    // There is no current row when, for instance, the selection is cleared; then nothing is
    // emitted.
    if (current)
        emit elementMarked(current->text(0));
}

// Also removes the initial "^name$", so the next search considers every property that is not
// hidden. Emptying a filled value field ends formula mode through its textChanged slot. No search
// is started.
void TarvoSearch::on_toolButton_clear_clicked()
{
    ui->lineEdit_name->clear();
    ui->lineEdit_type->clear();
    ui->lineEdit_searchString->clear();
    ui->lineEdit_prop->clear();
}

void TarvoSearch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts anew; the criteria stay.
        const QString prop = ui->lineEdit_prop->text();
        // Setting the form's texts anew can also reset the property field to the text designed
        // into the form, so the user's criterion is saved before and put back after.
        ui->retranslateUi(this);
        ui->lineEdit_prop->setText(prop);
    }
    QDockWidget::changeEvent(event);
}

// The result says whether a drop should be used, not whether the drag was accepted: a drag from
// inside this dock is accepted as a move but gives false, so dropEvent does nothing with it. A
// drag from another application has no source object and takes the last path.
bool TarvoSearch::acceptDrag(QDropEvent *event)
{
    if (!event->mimeData() || !event->mimeData()->hasText()) {
        event->ignore();
        return false;
    }
    QObject *source = event->source();
    auto *sourceWidget = qobject_cast<QWidget *>(source);
    if (source == this || (sourceWidget && isAncestorOf(sourceWidget))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

void TarvoSearch::dragEnterEvent(QDragEnterEvent *event)
{
    acceptDrag(event);
}

void TarvoSearch::dragMoveEvent(QDragMoveEvent *event)
{
    acceptDrag(event);
}

void TarvoSearch::dropEvent(QDropEvent *event)
{
    if (!acceptDrag(event))
        return;
    // Turns a list of names into one expression for exact names: "N1;N.2;" is escaped to
    // "N1;N\.2;", split into N1 and N\.2, and joined as "^N1$|^N\.2$". Escaping leaves the
    // semicolon alone, so splitting afterwards works. Without skipping empty parts the trailing
    // semicolon would add "^$".
    const QStringList parts = QRegExp::escape(event->mimeData()->text())
                                  .split(QLatin1Char(';'), QString::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    ui->lineEdit_name->setText(QLatin1Char('^') + parts.join(QStringLiteral("$|^"))
                               + QLatin1Char('$'));
    // Checking the button from code does not emit clicked, so the search is started explicitly,
    // and only after both name and mode are set.
    ui->pushButton_regex->setChecked(true);
    searchWithoutFormula();
}

QString TarvoSearch::escapeForFormula(QString name)
{
    // < > * + - . / in this order, then the bar, which the formula files
    // leave as it is in their own names.
    Formulas::encodeOperators(name);
    name.replace(QLatin1Char('|'), QLatin1String("&#124;"));
    return name;
}

// Tests each element from cheap to costly: name, type, then per property the key and value
// patterns, and the formula last. The mark is taken out first and returns only with a hit, so each
// early continue lets oldMark be destroyed and leaves the element unmarked.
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

    for (int index = 0; index < eles.size() && !failed; ++index) {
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

        // The regex flag concerns the name alone; type, key and value are matched as expressions
        // in either mode. A plain name is a substring test, so "n1" finds both "N1" and "N10", and
        // an empty name finds everything.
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
            // When the element lacks the key, find returns the end, which equals last, and the
            // loop below does not run.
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
                // The text depends only on the element, so it is built once and reused for its
                // other properties. For "p@ELE>0.1" and the element "N|1" it becomes
                // "p@N&#124;1>0.1"; the placeholder includes the "@", which is therefore put back.
                if (formula.isNull()) {
                    formula = params.formula;
                    formula.replace(placeholder, QLatin1Char('@') + escapeForFormula(eleName),
                                    Qt::CaseSensitive);
                }
                QString equation;
                QString result;
                if (!netData || evaluateFormula(formula, equation, result, netData) != 0) {
                    // The break leaves only the property loop; the flag also ends the loop over
                    // the elements.
                    failed = true;
                    break;
                }
                // The result is compared as text, so "0" alone rejects the property and any other
                // result counts as a hit.
                if (result == zero)
                    continue;
            }

            // This may insert into the map being iterated, and both it and key are used
            // afterwards. The loop therefore relies on a container whose iterators survive an
            // insertion, as those of std::map do.
            setMark(*ele, oldMark);
            rows.append(new ResultRow(QStringList{eleName, eleType, key,
                                                  displayedValue(key, it->second, formats),
                                                  conventionUnitName(key)}));
        }
    }

    // After a failure the elements not reached keep the marks of the search
    // before: the warning below says that the search is incomplete.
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
