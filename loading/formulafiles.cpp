// Reading formula and constraint files into FormulaRecords, the renaming of
// template expressions to the names of a sub-network instance, and the
// entity convention for element names inside expressions.
#include "formulas.h"

#include "services/tarvomsg.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QPair>
#include <QVector>

namespace {

// Operator characters of element names and their entities, in the order in
// which they are replaced.  The bar is only decoded: in expressions it is
// written unchanged.
struct EntityRow
{
    QLatin1String character;
    QLatin1String entity;
    bool encoded;
};

const EntityRow entityTable[] = {
    {QLatin1String("<"), QLatin1String("&lt;"), true},
    {QLatin1String(">"), QLatin1String("&gt;"), true},
    {QLatin1String("*"), QLatin1String("&#42;"), true},
    {QLatin1String("+"), QLatin1String("&#43;"), true},
    {QLatin1String("-"), QLatin1String("&#45;"), true},
    {QLatin1String("."), QLatin1String("&#46;"), true},
    {QLatin1String("/"), QLatin1String("&#47;"), true},
    {QLatin1String("|"), QLatin1String("&#124;"), false},
};

const QLatin1String barEntity("&#124;");

// Characters that end an element name when template expressions are renamed.
// (The dependency scan and the evaluation use a set of their own.)
const QLatin1String renameSeparators("*/+-()?=<>!,:|&\"");

bool isRenameSeparator(QChar c)
{
    return renameSeparators.contains(c);
}

// Replaces every `from` that is followed by a renaming separator, white
// space or the end of the text by `to` (case respected).  A name that merely
// starts like `from` ("SUB2" for "SUB") is left alone.
void replaceWholeName(QString &text, const QString &from, const QString &to)
{
    if (from.isEmpty())
        return;
    int pos = 0;
    while ((pos = text.indexOf(from, pos)) >= 0) {
        const int end = pos + from.size();
        if (end == text.size() || isRenameSeparator(text.at(end)) || text.at(end).isSpace()) {
            text.replace(pos, from.size(), to);
            pos += to.size();
        } else {
            pos = end;
        }
    }
}

// The regular expression character class of the renaming separators.
QString renameSeparatorClass()
{
    QString cls = QStringLiteral("[");
    for (QChar c : renameSeparators)
        cls += QRegularExpression::escape(QString(c));
    cls += QLatin1Char(']');
    return cls;
}

// The pattern of step "name map": "@" + the old name (encoded, escaped) and
// one separator character, matched without regard to case.
QRegularExpression referencePattern(const QString &oldName)
{
    static const QString separatorClass = renameSeparatorClass();
    return QRegularExpression(QStringLiteral("(@") + QRegularExpression::escape(oldName)
                                  + QStringLiteral(")(") + separatorClass + QLatin1Char(')'),
                              QRegularExpression::CaseInsensitiveOption);
}

// Rewrites the references matched by `pattern` in `expression` to "@" +
// newName (already encoded), keeping the separator that follows.
void renameReferences(QString &expression, const QRegularExpression &pattern,
                      const QString &newName)
{
    expression.replace(QLatin1Char('|'), barEntity);
    expression.append(QLatin1Char(','));

    QString out;
    out.reserve(expression.size() + 16);
    int last = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(expression);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += expression.midRef(last, m.capturedStart() - last);
        out += QLatin1Char('@');
        out += newName;
        out += m.capturedRef(2);
        last = m.capturedEnd();
    }
    out += expression.midRef(last);

    out.replace(barEntity, QStringLiteral("|"));
    out.chop(1);
    expression = out;
}

QString withoutLastChar(const QString &text)
{
    return text.isEmpty() ? QString() : text.left(text.size() - 1);
}

} // namespace

void Formulas::encodeOperators(QString &text)
{
    for (const EntityRow &row : entityTable) {
        if (row.encoded)
            text.replace(row.character, row.entity, Qt::CaseSensitive);
    }
}

void Formulas::decodeOperators(QString &text)
{
    for (const EntityRow &row : entityTable)
        text.replace(row.entity, row.character, Qt::CaseSensitive);
}

int Formulas::readFormulasFile(bool constraintMode, FormulaMap *target, const QString &filePath,
                               const QString &namePrefixToReplace, const QString &replacingPrefix,
                               const FormulaNameMap *nameMap)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        TarvoMsg::console(QStringLiteral("### File containing formulas ") + filePath
                          + QStringLiteral(" not found!"));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return parseFormulas(constraintMode, target, filePath, bytes, namePrefixToReplace,
                         replacingPrefix, nameMap);
}

int Formulas::parseFormulas(bool constraintMode, FormulaMap *target, const QString &fileName,
                            const QByteArray &bytes, const QString &namePrefixToReplace,
                            const QString &replacingPrefix, const FormulaNameMap *nameMap)
{
    if (!target)
        return 2;

    // The last character of a prefix is its separator.
    QString encodedPrefix = replacingPrefix;
    encodeOperators(encodedPrefix);
    const QString encodedPrefixBase = withoutLastChar(encodedPrefix);
    const QString replacedBase = withoutLastChar(namePrefixToReplace);
    const QString replacingBase = withoutLastChar(replacingPrefix);
    const bool renaming = !namePrefixToReplace.isEmpty();
    const bool templateFile = renaming || !replacingPrefix.isEmpty();

    const QString everyReference = QStringLiteral("@") + encodedPrefix;
    const QString selfReference = QStringLiteral("@") + encodedPrefix + replacedBase;
    const QString selfReplacement = QStringLiteral("@") + encodedPrefixBase;

    // The name map's pairs, prepared once per call: encoded old and new names
    // of the pairs that change anything.
    QVector<QPair<QRegularExpression, QString>> renames;
    if (renaming && nameMap) {
        for (const auto &pair : *nameMap) {
            QString oldName = pair.first;
            oldName.replace(QLatin1Char('|'), barEntity);
            if (oldName == pair.second)
                continue;
            QString newName = pair.second;
            encodeOperators(oldName);
            encodeOperators(newName);
            renames.append(qMakePair(referencePattern(oldName), newName));
        }
    }

    qint32 counter = 0;
    QTextStream stream(bytes, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();

        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))
            && !(constraintMode && line.startsWith(QLatin1String("#constraints"))))
            continue;
        if (line.startsWith(QLatin1String("category;element;"))
            || line.startsWith(QLatin1String("#category;element;")))
            continue;

        const QStringList fields = line.split(QLatin1Char(';'));
        if (!constraintMode && fields.size() < 4) {
            TarvoMsg::info(QStringLiteral("### Format of line in formulas file\n") + fileName
                           + QStringLiteral("\nnot correct (<4 entries)! Stopped!\n\nLine was: ")
                           + line);
            return 2;
        }
        if (constraintMode && fields.size() < 6) {
            TarvoMsg::info(QStringLiteral("### Format of line in constraints file\n") + fileName
                           + QStringLiteral("\nnot correct (<6 entries)! Stopped!\n\nLine was: ")
                           + line);
            return 2;
        }

        QString elementName = fields.at(1).trimmed();
        if (elementName.isEmpty()) {
            TarvoMsg::info(QStringLiteral("### Empty element name in constraints file\n") + fileName
                           + QStringLiteral("\n! Stopped!\n\nLine was: ") + line);
            return 2;
        }

        if (renaming && QString::compare(elementName, replacedBase, Qt::CaseInsensitive) == 0)
            elementName = replacingBase;
        else if (renaming)
            elementName = replacingPrefix + elementName;

        QString category = fields.at(0);
        if (constraintMode) {
            if (category != QLatin1String("constraints") && category != QLatin1String("#constraints")) {
                TarvoMsg::info(QStringLiteral("### Format of line in constraints file ") + fileName
                               + QStringLiteral(" not correct (first entry: constraints w/o trailing #)! Stopped!"));
                return 2;
            }
        } else if (category != QLatin1String("scenario") && category != QLatin1String("geometry")
                   && category != QLatin1String("constraints") && category != QLatin1String("extra")) {
            category = QStringLiteral("results");
        }

        const QString propertyName = fields.at(2);
        QString expression = fields.at(3);
        if (renaming) {
            // Every reference names an element of the instance ...
            expression.replace(QLatin1Char('@'), everyReference);
            // ... and a reference to the template itself names the instance.
            replaceWholeName(expression, selfReference, selfReplacement);
            for (const auto &pair : qAsConst(renames))
                renameReferences(expression, pair.first, pair.second);
        }

        FormulaRecord record;
        record.category = category;
        record.elementName = elementName;
        record.propertyName = propertyName;
        record.expression = expression;

        QString key;
        if (constraintMode) {
            key = QStringLiteral("c%1,%2@%3").arg(counter).arg(propertyName, elementName);
            record.constraintArg1 = fields.at(4);
            record.constraintArg2 = fields.at(5);
        } else {
            key = propertyName + QLatin1Char('@') + elementName;
            if (!templateFile)
                record.orderKey = QStringLiteral("a%1,").arg(counter, 10, 10, QLatin1Char('0')) + key;
        }

        target->emplace(key, record);
        ++counter;
    }
    return 0;
}

FormulaRecord *Formulas::findFormula(const QString &key)
{
    auto it = templateFormulas.find(key);
    if (it != templateFormulas.end())
        return &it->second;
    it = fileFormulas.find(key);
    if (it != fileFormulas.end())
        return &it->second;
    return nullptr;
}
