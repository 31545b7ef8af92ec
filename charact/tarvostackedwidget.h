#pragma once
// The dialog "List of Characteristics": the titles of the characteristic
// windows that the main window opened or brought to the front.  A click on a
// title raises the top-level window of exactly that title; when none is left
// it asks, through openCharacteristics, for the element named by the title
// ("Characteristics <name> of element <element>": its fifth blank-separated
// word) to be opened again.  Cancel hides the dialog and empties the list,
// Ok hides it and keeps the list.
//
// GUI thread only.

#include <QDialog>

#include <memory>

class QTreeWidgetItem;
class Ui_TarvoStackedWidget;

class TarvoStackedWidget : public QDialog
{
    Q_OBJECT

public:
    explicit TarvoStackedWidget(QWidget *parent = nullptr);
    ~TarvoStackedWidget() override;

    // Lists the widget's window title once (exact, case-sensitive
    // comparison), then emits widgetAdded, also when it was listed already.
    void addWidget(QWidget *w);

    // The listed titles, in order (for inspection).
    QStringList titles() const;

    // The entry of exactly `from` reads `to` from now on, in its place; it
    // goes when `to` is listed already.  Nothing when `from` is not listed.
    void renameEntry(const QString &from, const QString &to);
    // The entry of exactly that title goes.
    void removeEntry(const QString &title);

signals:
    void widgetAdded(QWidget *w);
    void openCharacteristics(QString elename);

public slots:
    void clearList();
    void on_treeWidget_itemClicked(QTreeWidgetItem *item, int column);

private:
    std::unique_ptr<Ui_TarvoStackedWidget> ui;
};
