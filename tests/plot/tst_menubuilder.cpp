// The ordered context-menu builder: entry order, order 0 meaning "the order
// named last", menus and separators, and what the builder owns.

#include "plot/menubuilder.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QtTest>

namespace {

// One addition: kind 'a' (action), 'm' (sub-menu) or 's' (separator), its
// order and the entry's text (separators show as "-").
struct Addition
{
    char kind;
    int order;
    QString text;
};

} // namespace

// addColumn and QFETCH carry the additions in a QVariant, which needs the list declared as a
// metatype. The macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Addition>)

class tst_menubuilder : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QList<Addition>>("additions");
        QTest::addColumn<QStringList>("expected");

        // A and B come before a named order and stay ahead of the 100s. E follows a named 100, so
        // it takes 100 and lands behind C and D.
        QTest::newRow("0, 0, 100, 100, then 0 stands last")
            << QList<Addition>{{'a', 0, "A"}, {'a', 0, "B"}, {'a', 100, "C"}, {'a', 100, "D"},
                               {'a', 0, "E"}}
            << QStringList{"A", "B", "C", "D", "E"};
        QTest::newRow("50 then 10")
            << QList<Addition>{{'a', 50, "A"}, {'a', 10, "B"}} << QStringList{"B", "A"};
        // C takes 10 from B, not 50 from A. D names 5 afterwards and still moves to the front,
        // since the sorting covers later additions too.
        QTest::newRow("0 takes the order named last, not the largest")
            << QList<Addition>{{'a', 50, "A"}, {'a', 10, "B"}, {'a', 0, "C"}, {'a', 5, "D"}}
            << QStringList{"D", "B", "C", "A"};
        QTest::newRow("negative orders come first")
            << QList<Addition>{{'a', 1, "A"}, {'a', -3, "B"}, {'a', 0, "C"}}
            << QStringList{"B", "C", "A"};
        // Entries of equal order keep the order of their addition: separator, A, separator at 20,
        // all behind B at 10.
        QTest::newRow("two separators of one order")
            << QList<Addition>{{'s', 20, "-"}, {'a', 20, "A"}, {'s', 20, "-"}, {'a', 10, "B"}}
            << QStringList{"B", "-", "A", "-"};
        // A takes 30 from the sub-menu before it, so addMenu names an order just as addAction
        // does.
        QTest::newRow("sub-menus by their action")
            << QList<Addition>{{'m', 30, "Sub"}, {'a', 0, "A"}, {'m', 5, "First"}}
            << QStringList{"First", "Sub", "A"};
        QTest::newRow("no entry gives an empty menu") << QList<Addition>{} << QStringList{};
    }

    void order()
    {
        QFETCH(QList<Addition>, additions);
        QFETCH(QStringList, expected);

        // The contributors own their actions and menus.
        QObject owner;
        // A QMenu takes only a widget as parent, so the QObject owner cannot hold the sub-menus
        // and the test deletes them itself.
        QList<QMenu *> subMenus;
        QStringList got;
        QList<QAction *> menuActions;
        {
            MenuBuilder builder;
            for (const Addition &a : additions) {
                if (a.kind == 'a') {
                    builder.addAction(new QAction(a.text, &owner), a.order);
                } else if (a.kind == 'm') {
                    auto *m = new QMenu(a.text);
                    subMenus << m;
                    builder.addMenu(m, a.order);
                } else {
                    builder.addSeparator(a.order);
                }
            }
            QMenu *menu = builder.createMenu();
            QVERIFY(menu->parent() == nullptr);
            // Texts and separator flags are read while the builder lives, because its separators
            // are destroyed with it.
            menuActions = menu->actions();
            for (QAction *act : menuActions)
                got << (act->isSeparator() ? QString("-") : act->text());
            delete menu;
        }
        qDeleteAll(subMenus);
        QCOMPARE(got, expected);
    }

    // The separators belong to the builder and go with it; the contributors'
    // actions stay.
    void separatorsGoWithBuilder()
    {
        QAction kept("kept");
        // A QPointer turns null when its object is destroyed, so the deletion can be checked
        // without touching a dead action.
        QList<QPointer<QAction>> separators;
        {
            MenuBuilder builder;
            builder.addSeparator(1);
            builder.addAction(&kept, 2);
            builder.addSeparator(3);
            QMenu *menu = builder.createMenu();
            const QList<QAction *> actions = menu->actions();
            QCOMPARE(actions.size(), 3);
            for (QAction *a : actions)
                if (a->isSeparator()) {
                    // A widget deletes its children. Without a parent, the separators outlive the
                    // menu deleted below and remain the builder's to delete.
                    QVERIFY(a->parent() == nullptr);
                    separators << QPointer<QAction>(a);
                }
            delete menu;
            QCOMPARE(separators.size(), 2);
            for (const auto &s : separators)
                QVERIFY(!s.isNull());
        }
        for (const auto &s : separators)
            QVERIFY(s.isNull());
        QCOMPARE(kept.text(), QString("kept"));
    }
};

QTEST_MAIN(tst_menubuilder)
#include "tst_menubuilder.moc"
