#pragma once
// The small network of tests/data/reader/ and tests/data/readerjsn/ (the same
// network in text and JSON-lines form) after its whole reading road:
// topology, scenario, fixes, gas percentages, results and sub-network results.

#include "elementfixtures.h"
#include "model/netdata.h"
#include "loading/tarvoreader.h"

#include <QtTest>

inline void checkReaderFixtureModel(const NetData &model, const GasTable &table)
{
    QCOMPARE(model.nodes.size(), size_t(3));
    QCOMPARE(model.edges.size(), size_t(3));
    QCOMPARE(model.tBoxes.size(), size_t(1));
    QCOMPARE(model.assembledSubnets.size(), size_t(1));
    checkProperties(model.nodes.at(QStringLiteral("N1")),
                    {"pset=60", "qset=6", "p=59.5", "x_methane=0.95", "x=0", "H=10"});
    checkProperties(model.edges.at(QStringLiteral("V1")), {"state=off", "state.comment=closed"});
    checkProperties(model.edges.at(QStringLiteral("C1")), {"spo=70", "mode=po"});
    checkProperties(model.assembledSubnets.at(QStringLiteral("S1")), {"power=3"});
    QCOMPARE(table.size(), size_t(2));
    QCOMPARE(table.at(QStringLiteral("north")).at(QStringLiteral("x_ethane")), QStringLiteral("0.03"));
}
