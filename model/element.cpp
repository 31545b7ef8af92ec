/*
 * Implements the checked lookups and unique insertions of two case-insensitive maps, the
 * exceptions they throw, and the free helpers that read changed values and types. A failed lookup
 * or a duplicate insertion passes the map to an exception constructor, which formats the contents
 * into text before the base class stores it as UTF-8, so the exception keeps no reference to the
 * map. The helpers go through findPtr and report absence as null, false or empty text; activeType
 * differs, because its fallback goes through element::at and can throw.
 */
#include "element.h"

#include "keys.h"
#include "services/utilities.h"

#include <QDebug>
#include <QVarLengthArray>

namespace {

// One line per entry, in key order: "    e[<key>] = <value>\n"; after
// exceptionMessageEntries of them one line for the rest, so that the message
// (and its log line) of an element with a million properties stays small.
void appendEntryLines(QString &text, const element &ele)
{
    size_t shown = 0;
    for (const auto &entry : ele) {
        // The counter is compared before it is incremented, so the limit strikes at entry 101.
        // With 103 entries, 100 are listed and the last line says 3 more; with exactly 100 the
        // loop ends by itself and no such line appears.
        if (shown++ == exceptionMessageEntries) {
            text += QStringLiteral("    ... and %1 more entries\n").arg(qulonglong(ele.size() - exceptionMessageEntries));
            break;
        }
        text += QLatin1String("    e[");
        text += quotedInput(entry.first);
        text += QLatin1String("] = ");
        text += quotedInput(entry.second);
        text += QLatin1Char('\n');
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Exceptions

namespace {

QString missingKeyText(const element &ele, const QString &key)
{
    QString text = QLatin1String("element has no key \"") + quotedInput(key)
                   + QLatin1String("\". Contents are:\n");
    appendEntryLines(text, ele);
    return text;
}

QString existingKeyText(const element &ele, const QString &key, const QString &value)
{
    QString text = QLatin1String("tried to insert pair (") + quotedInput(key) + QLatin1String(", ") + quotedInput(value)
                   + QLatin1String(") with already existing key:\n");
    appendEntryLines(text, ele);
    return text;
}

QString existingElementText(const QString &containerName, const QString &name,
                            const element &newElement, const element &existingElement)
{
    QString text = QLatin1String("tried to insert already existing element ") + quotedInput(name)
                   + QLatin1String(" into ") + containerName + QLatin1String(":\n");
    // Each of the two listings has its own limit, so the message holds at most 200 entry lines.
    appendEntryLines(text, newElement);
    text += QLatin1String("Existing element contents:\n");
    appendEntryLines(text, existingElement);
    return text;
}

} // namespace

model_exception::model_exception(const QString &message)
    : m_message(message.toStdString())
{
}

model_exception::~model_exception() = default;

const char *model_exception::what() const noexcept
{
    // The pointer refers to the stored string and is valid only as long as this exception object
    // lives.
    return m_message.c_str();
}

element_out_of_range::element_out_of_range(const element &ele, const QString &key)
    : model_exception(missingKeyText(ele, key))
{
    qDebug().noquote() << "Constructed an element_out_of_range exception with the following message:";
    // The base class is complete once the constructor body runs, so what() already returns the
    // full message. fromUtf8 reverses the toStdString conversion.
    qDebug().noquote() << QString::fromUtf8(what());
}

element_insert_exception::element_insert_exception(const element &ele, const QString &key,
                                                   const QString &value)
    : model_exception(existingKeyText(ele, key, value))
{
    qDebug().noquote() << "Constructed an element_insert_exception with the following message:";
    qDebug().noquote() << QString::fromUtf8(what());
}

elements_out_of_range::elements_out_of_range(const QString &containerName, const QString &name)
    : model_exception(QLatin1String("map ") + containerName + QLatin1String(" has no key \"") + name
                      + QLatin1String("\".\n"))
{
}

elements_insert_exception::elements_insert_exception(const QString &containerName,
                                                     const QString &name,
                                                     const element &newElement,
                                                     const element &existingElement)
    : model_exception(existingElementText(containerName, name, newElement, existingElement))
{
    qDebug().noquote() << QString::fromUtf8(what());
}

// ---------------------------------------------------------------------------
// element

QString &element::at(const QString &key)
{
    // This overload hides std::map::at but is not virtual: a call through a Base reference reaches
    // the map's own at and throws std::out_of_range instead.
    const auto it = find(key);
    if (it == end())
        throw element_out_of_range(*this, key);
    return it->second;
}

const QString &element::at(const QString &key) const
{
    const auto it = find(key);
    if (it == end())
        throw element_out_of_range(*this, key);
    return it->second;
}

std::pair<element::iterator, bool> element::insertUnique(const QString &key, const QString &value)
{
    const auto pos = lower_bound(key);
    // lower_bound gives the first key that is not less than the new one. If the new key is not
    // less than that one either, the two are equal apart from case: with "Type" stored, inserting
    // "type" throws here.
    if (pos != end() && !key_comp()(key, pos->first))
        throw element_insert_exception(*this, key, value);
    // The position already found serves as the hint, which spares a second search. The flag is
    // always true because a duplicate has thrown before.
    return {emplace_hint(pos, key, value), true};
}

// ---------------------------------------------------------------------------
// elements

element &elements::at(const QString &name)
{
    const auto it = find(name);
    if (it == end())
        throw elements_out_of_range(m_name, name);
    return it->second;
}

const element &elements::at(const QString &name) const
{
    const auto it = find(name);
    if (it == end())
        throw elements_out_of_range(m_name, name);
    return it->second;
}

std::pair<elements::iterator, bool>
elements::insertUnique(const std::pair<QString, element> &nameElement)
{
    const auto pos = lower_bound(nameElement.first);
    if (pos != end() && !key_comp()(nameElement.first, pos->first))
        throw elements_insert_exception(m_name, nameElement.first, nameElement.second, pos->second);
    return {emplace_hint(pos, nameElement.first, nameElement.second), true};
}

std::pair<elements::iterator, bool>
elements::insertUnique(std::pair<QString, element> &&nameElement)
{
    const auto pos = lower_bound(nameElement.first);
    // The check must come before the moves below: on a duplicate the caller's pair is still
    // intact, and the message can list its contents.
    if (pos != end() && !key_comp()(nameElement.first, pos->first))
        throw elements_insert_exception(m_name, nameElement.first, nameElement.second, pos->second);
    return {emplace_hint(pos, std::move(nameElement.first), std::move(nameElement.second)), true};
}

// ---------------------------------------------------------------------------
// Changed values and types

QString actValue(const element &ele, QString key)
{
    // "act." + key, assembled on the stack so the lookup does not allocate.
    QVarLengthArray<QChar, 64> actKey;
    // Up to 64 characters fit into the inline buffer; a longer combined key makes the array
    // allocate on the heap.
    actKey.append(keyActPrefix.constData(), keyActPrefix.size());
    actKey.append(key.constData(), key.size());
    if (const QString *v = findPtr(ele, QStringView(actKey.constData(), actKey.size())))
        return *v;
    if (const QString *v = findPtr(ele, key))
        return *v;
    return QString();
}

bool elementPropEquals(const element &ele, const QString &key, const QString &value)
{
    const QString *stored = findPtr(ele, key);
    // The null test comes first, so an absent key gives false even when the value compared with is
    // empty.
    return stored && stored->compare(value, Qt::CaseInsensitive) == 0;
}

QString activeType(const element &ele)
{
    const QString *act = findPtr(ele, keyAct);
    if (act && !act->isEmpty())
        return *act;
    // Reached when "act" is absent or empty. An element with a non-empty "act" never gets here and
    // so needs no "type".
    return ele.at(keyType);
}

bool hasAct(const element &ele)
{
    const QString *act = findPtr(ele, keyAct);
    return act && !act->isEmpty();
}

const element *elementAtStep(const std::map<qint32, elements> &steps, qint32 step,
                             const QString &name)
{
    // Uses find because the subscript would create an empty container for an unknown step. The
    // step must match exactly; no neighbouring step is substituted.
    const auto it = steps.find(step);
    if (it == steps.end())
        return nullptr;
    return findPtr(it->second, name);
}

element *elementAtStep(std::map<qint32, elements> &steps, qint32 step, const QString &name)
{
    const auto it = steps.find(step);
    if (it == steps.end())
        return nullptr;
    // The caller may change the element through this pointer. It stays valid while other entries
    // are inserted, until this element or its step is erased.
    return findPtr(it->second, name);
}
