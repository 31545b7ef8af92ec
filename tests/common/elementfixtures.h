#pragma once
// Building, finding and checking elements in tests.

#include "model/element.h"
#include "model/netdata.h"

#include <QString>
#include <QStringList>
#include <QtTest>

#include <initializer_list>
#include <utility>

// An element with the given properties; the keys must differ in more than
// letter case.
inline element makeElement(std::initializer_list<std::pair<const char *, const char *>> props)
{
    element e;
    for (const auto &p : props)
        e.insertUnique(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
    return e;
}

// Checks "key=value" (the value text, exactly) and "!key" (absent) entries.
inline void checkProperties(const element &ele, const QStringList &expected)
{
    for (const QString &e : expected) {
        if (e.startsWith(QLatin1Char('!'))) {
            QVERIFY2(!findPtr(ele, e.mid(1)), qPrintable(e));
            continue;
        }
        const int eq = e.indexOf(QLatin1Char('='));
        const QString key = e.left(eq);
        const QString *value = findPtr(ele, key);
        QVERIFY2(value, qPrintable(QStringLiteral("missing key ") + key));
        QCOMPARE(*value, e.mid(eq + 1));
    }
}

// The container of `model` with the given name ("nodes", "edges", "tBoxes",
// "assembledSubnets"), or null.
inline const elements *containerNamed(const NetData &model, const QString &name)
{
    for (const elements *c : {&model.nodes, &model.edges, &model.tBoxes, &model.assembledSubnets})
        if (c->name() == name)
            return c;
    return nullptr;
}
