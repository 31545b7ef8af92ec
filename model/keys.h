#pragma once
// Property keys, node roles and key lists shared by the whole program, so
// that every part spells a key the same way.  All constants are immutable and
// may be read from any thread.

#include <QString>
#include <QStringList>

#include <map>

// Element keys
inline const QString keyName = QStringLiteral("name");
inline const QString keyType = QStringLiteral("type");
inline const QString keyNode1 = QStringLiteral("node1");
inline const QString keyNode2 = QStringLiteral("node2");
inline const QString keyX = QStringLiteral("x");
inline const QString keyY = QStringLiteral("y");
inline const QString keyMode = QStringLiteral("mode");
inline const QString keyState = QStringLiteral("state");
inline const QString keyVisSize = QStringLiteral("vis.size");
inline const QString keyVisSymbol = QStringLiteral("vis.symbol");
inline const QString keyVisTemplate = QStringLiteral("vis.template");
inline const QString keyVisLayerHidden = QStringLiteral("vis.layerhidden");
// The mark the element search sets ("1") on every element with a hit.
inline const QString keyIsSearchResult = QStringLiteral("isSearchResult");
// Visibility every read or generated element gets, with its value.
inline const QString keyVis = QStringLiteral("vis");
inline const QString valueAuto = QStringLiteral("AUTO");
// The key a "compressor" property is stored under, and a drive's gas node.
inline const QString keyDriven = QStringLiteral("driven");
inline const QString keyGasnode = QStringLiteral("gasnode");

// Node roles
inline const QString rolePset = QStringLiteral("pset");
inline const QString roleNegqset = QStringLiteral("negqset");
inline const QString roleDemand = QStringLiteral("demand");

// Changed type and changed-value prefix
inline const QString keyAct = QStringLiteral("act");
inline const QString keyActPrefix = QStringLiteral("act.");

// Property classification lists (members compared without regard to case by
// their users)
inline const QStringList reservedKeys = {
    QStringLiteral("name"),       QStringLiteral("type"),     QStringLiteral("node1"),
    QStringLiteral("node2"),      QStringLiteral("x"),        QStringLiteral("y"),
    QStringLiteral("vis.ele"),    QStringLiteral("pSymbol"),  QStringLiteral("pLabel"),
    QStringLiteral("pArrow"),     QStringLiteral("pLine"),    QStringLiteral("isSearchResult"),
    QStringLiteral("favorites"),  QStringLiteral("geometry"), QStringLiteral("scenario"),
    QStringLiteral("results"),    QStringLiteral("extra")};

inline const QStringList hiddenProps = {
    QStringLiteral("type"),   QStringLiteral("vis.ele"), QStringLiteral("pSymbol"),
    QStringLiteral("pLabel"), QStringLiteral("pArrow"),  QStringLiteral("pLine"),
    QStringLiteral("isSearchResult")};

inline const QStringList internalProps = {
    QStringLiteral("vis.ele"),         QStringLiteral("type"),      QStringLiteral("pSymbol"),
    QStringLiteral("pLabel"),          QStringLiteral("pArrow"),    QStringLiteral("pLine"),
    QStringLiteral("CONN"),            QStringLiteral("passivityStatus"),
    QStringLiteral("res_f"),           QStringLiteral("res_dx"),    QStringLiteral("score"),
    QStringLiteral("NLEN"),            QStringLiteral("CMP_NODES"), QStringLiteral("CMP_EDGES"),
    QStringLiteral("CMP_SUBS"),        QStringLiteral("isSearchResult")};

inline const QStringList plotItemKeys = {
    QStringLiteral("pSymbol"), QStringLiteral("pLabel"), QStringLiteral("pArrow"),
    QStringLiteral("pLine")};

inline const QStringList derivedResultPrefixes = {
    QStringLiteral("diff_"), QStringLiteral("WT_"), QStringLiteral("Wtrans_")};

inline const QStringList derivedResultSuffixes = {
    QStringLiteral("_prev"), QStringLiteral(".fromSolver")};

// Folder of the embedded network symbol images; a symbol file name is
// appended directly.
inline const QString netSymbolIconPath =
    QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/");

// Line separator of the network file readers.
inline const QString lineSeparator = QStringLiteral("\n");

// Per-type maps (type word, compared case-sensitively -> property keys).
// Filled once by the property classification while the catalogue is built;
// one instance each for the whole program.
extern std::map<QString, QStringList> favoriteProps;
extern std::map<QString, QStringList> scenarioProps;

// Returns a QString equal to `key` that shares its data with every other
// interned copy of the same spelling, so that a property key repeated over
// many elements costs one pointer per element.  Thread-safe.
QString internKey(const QString &key);

// The pool keeps, for each spelling, one text per stripe; internKey hands
// out stripe 0.  The readers' workers take the stripe of their thread, so
// that two workers copying the same key never count references on one
// text at once (a shared count is an atomic that the cores would fight
// over).  Every thread keeps its stripe for its whole life.  Thread-safe.
QString internKeyOfThisThread(const QString &key);

// Whether `text` is one of the pool's texts (any stripe) of its spelling.
bool isPooledKey(const QString &text);
