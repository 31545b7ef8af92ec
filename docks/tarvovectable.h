#pragma once
// The window "Table of Vector Values": property values of the elements of the
// main model, one row per (element, property), chosen either by one vector
// property (every element's value of it) or by a category of the categories
// dock (regular expressions on name, type, key and value, or a formula
// evaluated per element).  Rows can be limited to the main view's selection
// and to non-zero results, sorted numerically, saved as a CSV file and copied
// to the clipboard; clicking an element name marks the element everywhere.
// The second tab draws the listed elements with a model and a view of the
// window's own.
//
// A top-level window without parent that deletes itself when closed.  The
// main model and selection are not owned and must outlive the window.  GUI
// thread only; slots reached by signals let no exception out.

#include "docks/catmap.h"
#include "docks/vectablemodel.h"
#include "model/netdata.h"
#include "model/propclass.h"

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QTabWidget>

#include <map>
#include <memory>
#include <vector>

class NetMetaData;
class NetPlot;
class NetVisControl;
class PlotSettings;
class QModelIndex;
class Selection;
class Ui_TarvoVecTable;

class TarvoVecTable : public QTabWidget
{
    Q_OBJECT

public:
    // Builds the window over the main model and the main view's selection
    // and runs a first update (empty: no vector property is chosen yet).
    TarvoVecTable(QString path, NetData *netData, EditMode editMode, Selection *selection,
                  QWidget *parent = nullptr);
    ~TarvoVecTable() override;

    // The own plot's settings become a copy of `settings`.
    void setPlotSettings(const PlotSettings &settings);
    // The working directory of the CSV file's proposed name and of the own
    // view (after the main window opened another workspace).
    void setWorkPath(const QString &path);
    // Fills the property and category lists, chooses `vecProp` as the vector
    // property and shows the category "fromSearch" when there is one.
    void initLists(QString vecProp, CatMap catData);

    // Copies the selected cells, row by row, in the CSV file's cell format.
    // Reached by the Copy key only (the form has no such action).
    void on_actionCopy_selectedItems_triggered();
    // Opens the help page "tab_cat_search.html"; reached by F1 only.
    void on_actionHelp_triggered();

    // Draws the rows of the last update in the plot tab.
    void showPlot();

    // Writes the table as a CSV file to `fileName`; false (with a warning
    // naming the file) when it cannot be written.
    bool writeCsv(const QString &fileName);

    // --- state, read by the owner and by tests ------------------------------
    bool isPropertyMode() const { return propertyMode; }
    QString currentVectorProperty() const { return currentVecProp; }
    QString currentCategory() const { return currentCat; }
    // The own model: the listed elements and the end nodes of listed edges,
    // copied from the main model when first asked for after an update.
    const NetData &ownModel();
    NetPlot *ownPlot() const { return ownPlotWidget; }
    EditMode editMode() const { return mode; }

signals:
    // An element was clicked (its name).
    void elementMarked(QString elName);

public slots:
    // New categories; in category mode the table is updated.
    void on_updateCats(CatMap catDataInput);
    // Shows that category (name without regard to case) and raises the
    // window.
    void on_showCat(QString catToShow);
    // Shows the category "fromSearch".
    void on_useSearchConfig();

    void on_pushButtonUpdate_clicked();
    void on_pushButtonTryNumSort_clicked();
    void on_pushButtonSave_clicked();
    void on_pushButtonClose_clicked();
    void on_closePlotButton_clicked();
    void on_comboBoxCat_currentIndexChanged(QString qstr);
    void on_comboBoxProp_currentIndexChanged(QString qstr);
    void on_checkBoxProp_toggled(bool checked);
    void on_checkBoxNonZero_toggled(bool checked);
    void on_checkBoxUseSel_toggled(bool checked);
    // The click rule: a name cell, or a value cell of a property that names
    // an element, emits elementMarked.  True when it did.
    bool on_tableWidget_clicked(const QModelIndex &index);
    void on_TarvoVecTable_currentChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // A right click on the table: the click rule on the cell under the
    // pointer; when it marked an element, the window's own
    // customContextMenuRequested with the position.
    void onTableContextMenu(const QPoint &pos);

private:
    // The update: rows of every element chosen, sorted by name, then
    // numerically when every listed property has a unit.  Nothing while the
    // busy flag is set.
    void updateTable();
    // The steps of the update after the busy flag is set.
    void fillTable();
    // Ranks of the value column's numbers into the rank column, then sorted
    // by rank.
    void numericSort();
    // The rows of one element of the main model's container `from`; a listed
    // element is remembered for the own model.
    void fillRow(const element &ele, const elements &from);
    // The elements listed by the last update into the own model (once).
    void fillOwnModel();
    // The headers of the current mode.
    void setHeaders();
    // The pending rows into the table, sorted by name.
    void flushRows();
    // Sorts the rows by a column, with that column's sort indicator shown.
    void sortRows(int column, Qt::SortOrder order);
    // Text of one cell in the CSV and clipboard format: quoted, quotes
    // doubled; in the value column, when "use comma" is set, a number with a
    // decimal comma (valueWithDecimalComma), text as it stands.
    static QString csvCell(const QString &text, int column, bool comma);
    Ui_TarvoVecTable *ui;
    // The table's rows (owned by the window, shown by the form's table).
    VecTableModel *model;
    bool busy = true;
    QString workPath;
    NetData *netData;
    EditMode mode;
    Selection *mainSelection;
    NetMetaData *metaData;
    // Own model before own view: the view is destroyed first.
    NetData ownNetData;
    std::unique_ptr<NetVisControl> ownView;
    NetPlot *ownPlotWidget = nullptr;

    CatMap catData;
    QStringList catNames;
    QStringList propKeys;
    std::map<QString, QString, CaseInsensitiveLess> longNameToKey;

    QRegExp nameRx;
    QRegExp typeRx;
    QRegExp propRx;
    QRegExp valueRx;
    QString namePattern;
    QString typePattern;
    QString propPattern;
    QString valuePattern;
    // The key that the property pattern names exactly ("^key$"), else empty.
    QString exactPropKey;
    // What the last update found wrong with the category's patterns (empty:
    // nothing), and what the table told last; one update after another with
    // the same fault tells it once, the "Update" button always.
    QString patternFault;
    QString toldPatternFault;

    QString currentVecProp;
    QString currentCat;
    bool propertyMode = true;
    bool catsAvailable = false;
    bool numSortFlag = true;
    bool nonZero = false;
    bool useSelection = false;
    int rowCounter = 0;
    bool formulaFlag = false;

    std::vector<VecTableModel::Row> pendingRows;
    // An element listed by the last update: its container in the main model,
    // its entry there and its name.
    struct ListedElement
    {
        const elements *container;
        const element *ele;
        QString name;
    };
    std::vector<ListedElement> listedElements;
    bool ownModelDue = false; // listedElements not yet in the own model
    int rowHeight = 20;
};
