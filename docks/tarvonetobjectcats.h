#pragma once
// The categories dock "Element Categories": the user's element categories
// (named search definitions) as an editable table, read from and saved to
// the case's "catdef.csv", and sent as a CatMap to whoever shows them.
//
// The first row is the fixed category "fromSearch", which the search dock
// rewrites after every search; it cannot be edited and is never saved.  The
// dock keeps no map of its own: every apply builds a fresh one from the
// table and emits it.  Nothing is written unless the user saves.
//
// File format ("catdef.csv", UTF-8): lines beginning with "#" are comments;
// every other non-empty line is one category of five fields separated by
// ";": category, name, type, property, value or formula.  A category field
// beginning with "[x]" is marked for a report.  No field may hold ";".

#include "catmap.h"
#include "services/fileaccess.h"

#include <QDockWidget>
#include <QString>
#include <QStringList>

class Ui_TarvoNetObjectCats;

class TarvoNetObjectCats : public QDockWidget
{
    Q_OBJECT

public:
    // Builds the form and reads the categories file; with no path set yet
    // that leaves the fromSearch row alone.
    explicit TarvoNetObjectCats(QWidget *parent = nullptr);
    ~TarvoNetObjectCats() override;

    // Full path of the categories file; set before each reload.
    void setCategoriesFile(const QString &path) { m_categoriesFile = path; }
    QString categoriesFile() const { return m_categoriesFile; }

    // The categories of the table, in its current row order; a later row of
    // a name replaces an earlier one.
    CatMap tableToCatMap() const;

    // Replaces the table by the fromSearch row and the file's categories,
    // then applies.  A file that exists but cannot be read leaves the
    // fromSearch row alone, with a console line and no map sent.
    void readCategoriesFile();
    // The categories file at `path` read into memory, for readCategories;
    // an empty path when no file of that name exists.
    static TextFileLines readCategoriesText(const QString &path);
    // What readCategoriesFile does, with the file read before.
    void readCategories(const TextFileLines &text);

signals:
    void toSearch(QStringList searchDef, bool nameRegex);
    void catChanged(CatMap catmap);
    void showInTable(QString cat);

public slots:
    // Criteria name, type, prop, value of the last search into the fromSearch
    // row, then apply.
    void updateTempCategory(QStringList strList);
    // A new category with the criteria name, type, prop, value or formula;
    // named catName, unless a row of that name exists (then nothing), or by
    // the Add rule when catName is empty.  Then apply.
    void addCategory(QStringList strList, QString catName);
    void addCategory(QStringList strList);
    // Each non-empty criterion of four is joined with "|" to the current
    // row's one, then apply.
    void addToCurrentCategory(QStringList strList);

    void on_toolButtonAdd_clicked();
    void on_toolButtonRemove_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonReload_clicked();
    void on_pushButtonUse_clicked();
    void on_toolButtonToSearch_clicked();
    void on_toolButtonShowInTable_clicked();
    // Apply icon: changes not yet sent / sent.
    void on_informOnNecessaryUpdate();
    void on_informOnPerformedUpdate();

private:
    // Emits the map, fits and sorts the table, shows the applied icon.
    void apply();
    // Rows and all columns but the last fitted, sorted by category name.
    void fitAndSort();
    // The fixed fromSearch row, inserted at `row`.
    void insertFromSearchRow(int row);
    // A new editable row below the current one (at the top when none is
    // current), named by the Add rule, made current.  Returns its row.
    int insertNewRow();
    // Texts of the row's five cells (empty for a missing cell).
    QStringList rowTexts(int row) const;
    // Row whose category name is exactly `name`, or -1.
    int rowOfCategory(const QString &name) const;

    Ui_TarvoNetObjectCats *ui;
    QString m_categoriesFile;
    // Set while the dock changes the table itself.
    bool m_editGuard = false;
};
