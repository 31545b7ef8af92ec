#pragma once
// Network elements and element containers.
//
// An `element` is an ordered map from property key to value text; keys compare
// without regard to letter case and keep the spelling of their first insertion.
// An `elements` container maps element names (same comparison) to elements and
// carries its own name for messages.
//
// Read paths (`at`, `findPtr`, `value`, `getDouble`) never insert and never
// allocate when they find a key or miss it; only the throwing lookups build a
// message.  Writers use the inserting subscript `operator[]`, `erase`, and the
// unique insertions, which throw and leave the map unchanged on a duplicate.
// Inserting while walking a map keeps the walk valid (node-based map).
//
// Thread safety: concurrent reading is safe while nothing inserts or erases.

#include <QString>
#include <QStringView>

#include <exception>
#include <map>
#include <string>
#include <utility>

// Case-insensitive key order, identical to
// QString::compare(a, b, Qt::CaseInsensitive), without allocation.
// Comparing two ASCII characters folds A-Z to a-z; at the first non-ASCII
// character the comparison is handed to Qt for the whole text (the prefix
// compared so far is equal either way).
inline int compareKeys(QStringView a, QStringView b) noexcept
{
    const QChar *pa = a.data();
    const QChar *pb = b.data();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    const qsizetype n = na < nb ? na : nb;
    for (qsizetype i = 0; i < n; ++i) {
        ushort ca = pa[i].unicode();
        ushort cb = pb[i].unicode();
        if (ca == cb)
            continue;
        if ((ca | cb) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (unsigned(ca) - 'A' < 26u)
            ca += 'a' - 'A';
        if (unsigned(cb) - 'A' < 26u)
            cb += 'a' - 'A';
        if (ca != cb)
            return int(ca) - int(cb);
    }
    // The first n characters are equal.  A non-ASCII character equal in both
    // texts folds equally, so only the lengths remain.
    if (na == nb)
        return 0;
    return na < nb ? -1 : 1;
}

// The same order between a text and a null-terminated UTF-8 text (a literal).
// ASCII texts are compared in place; anything else is decoded first.
inline int compareKeys(QStringView a, const char *b)
{
    const QChar *pa = a.data();
    const qsizetype na = a.size();
    qsizetype i = 0;
    for (;; ++i) {
        const uchar cbRaw = uchar(b[i]);
        if (cbRaw == 0)
            return i == na ? 0 : 1;
        if (cbRaw >= 0x80)
            break;
        if (i == na)
            return -1;
        ushort ca = pa[i].unicode();
        ushort cb = cbRaw;
        if (ca == cb)
            continue;
        if (ca >= 0x80)
            break;
        if (unsigned(ca) - 'A' < 26u)
            ca += 'a' - 'A';
        if (unsigned(cb) - 'A' < 26u)
            cb += 'a' - 'A';
        if (ca != cb)
            return int(ca) - int(cb);
    }
    return compareKeys(a, QString::fromUtf8(b));
}

inline int compareKeys(QStringView a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

struct CaseInsensitiveLess {
    // Allows lookups with a QStringView (a part of a line) or a literal
    // without building a QString.
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return compareKeys(a, b) < 0; }
    bool operator()(QStringView a, const char *b) const { return compareKeys(a, b) < 0; }
    bool operator()(const char *a, QStringView b) const { return compareKeys(b, a) > 0; }
    bool operator()(QStringView a, QLatin1String b) const { return compareKeys(a, b) < 0; }
    bool operator()(QLatin1String a, QStringView b) const { return compareKeys(b, a) > 0; }
};

class element;
class elements;

// ---------------------------------------------------------------------------
// Data-model exceptions.  Each carries one UTF-8 message built in its
// constructor.

class model_exception : public std::exception
{
public:
    ~model_exception() override;
    const char *what() const noexcept override;

protected:
    explicit model_exception(const QString &message);

private:
    std::string m_message;
};

// The messages of the exceptions below list the entries of an element, one
// line each; of a larger element the first this many, then one line
// "    ... and N more entries".
constexpr size_t exceptionMessageEntries = 100;

class element_out_of_range : public model_exception
{
public:
    // Logs "Constructed an element_out_of_range exception with the following
    // message:" and the message at debug level.
    element_out_of_range(const element &ele, const QString &key);
};

class element_insert_exception : public model_exception
{
public:
    // Logs "Constructed an element_insert_exception with the following
    // message:" and the message at debug level.
    element_insert_exception(const element &ele, const QString &key, const QString &value);
};

class elements_out_of_range : public model_exception
{
public:
    // Logs nothing.
    elements_out_of_range(const QString &containerName, const QString &name);
};

class elements_insert_exception : public model_exception
{
public:
    // Logs the message as one debug line.
    elements_insert_exception(const QString &containerName, const QString &name,
                              const element &newElement, const element &existingElement);
};

// ---------------------------------------------------------------------------

class element : public std::map<QString, QString, CaseInsensitiveLess>
{
public:
    using Base = std::map<QString, QString, CaseInsensitiveLess>;
    using Base::Base;
    element() = default;

    // Stored value of `key`; throws element_out_of_range when absent.
    QString &at(const QString &key);
    const QString &at(const QString &key) const;

    // Copy of the stored value, or of `defaultValue` when absent.
    QString value(const QString &key, const QString &defaultValue = QString()) const
    {
        return value(QStringView(key), defaultValue);
    }
    QString value(QStringView key, const QString &defaultValue = QString()) const
    {
        const auto it = find(key);
        return it == end() ? defaultValue : it->second;
    }

    // QString::toDouble of the stored value (0 when it is no number), or
    // `defaultValue` when absent.
    double getDouble(const QString &key, double defaultValue) const
    {
        return getDouble(QStringView(key), defaultValue);
    }
    double getDouble(QStringView key, double defaultValue) const
    {
        const auto it = find(key);
        return it == end() ? defaultValue : it->second.toDouble();
    }

    // Inserts a property that must not exist yet (in any letter case);
    // throws element_insert_exception and changes nothing otherwise.
    std::pair<iterator, bool> insertUnique(const QString &key, const QString &value);
    std::pair<iterator, bool> insertUnique(const std::pair<QString, QString> &keyValue)
    {
        return insertUnique(keyValue.first, keyValue.second);
    }
};

class elements : public std::map<QString, element, CaseInsensitiveLess>
{
public:
    using Base = std::map<QString, element, CaseInsensitiveLess>;

    elements() = default;
    explicit elements(const QString &name) : m_name(name) {}

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Stored element of `name`; throws elements_out_of_range when absent.
    element &at(const QString &name);
    const element &at(const QString &name) const;

    // Inserts an element whose name must not exist yet (in any letter case);
    // throws elements_insert_exception and leaves the container unchanged
    // otherwise.  Returns the position of the new entry and true.
    std::pair<iterator, bool> insertUnique(const std::pair<QString, element> &nameElement);
    std::pair<iterator, bool> insertUnique(std::pair<QString, element> &&nameElement);
    std::pair<iterator, bool> insertUnique(const QString &name, const element &ele)
    {
        return insertUnique(std::pair<QString, element>(name, ele));
    }

    // Exchanges the elements with `other`; both names stay (as with the
    // map's own swap).
    void swapContents(elements &other) noexcept { Base::swap(other); }

private:
    QString m_name;
};

// ---------------------------------------------------------------------------
// Lookups that may fail: pointer to the stored value text / element, or null.
// Never insert, never throw, never allocate.  The QString forms also accept
// text literals; the QStringView forms look up a part of a larger text.

inline const QString *findPtr(const element &ele, QStringView key)
{
    const auto it = ele.find(key);
    return it == ele.end() ? nullptr : &it->second;
}
inline QString *findPtr(element &ele, QStringView key)
{
    const auto it = ele.find(key);
    return it == ele.end() ? nullptr : &it->second;
}
inline const element *findPtr(const elements &container, QStringView name)
{
    const auto it = container.find(name);
    return it == container.end() ? nullptr : &it->second;
}
inline element *findPtr(elements &container, QStringView name)
{
    const auto it = container.find(name);
    return it == container.end() ? nullptr : &it->second;
}
inline const QString *findPtr(const element &ele, const QString &key)
{
    return findPtr(ele, QStringView(key));
}
inline QString *findPtr(element &ele, const QString &key)
{
    return findPtr(ele, QStringView(key));
}
inline const element *findPtr(const elements &container, const QString &name)
{
    return findPtr(container, QStringView(name));
}
inline element *findPtr(elements &container, const QString &name)
{
    return findPtr(container, QStringView(name));
}

// True when the element has `key` (any letter case) and its value equals
// `value` without regard to case; false when the key is absent.  Never
// inserts, throws or allocates.
bool elementPropEquals(const element &ele, const QString &key, const QString &value);

// Changed values and changed types.

// Value of "act.<key>" when present (even empty), else the value of `key`,
// else an empty text.
QString actValue(const element &ele, QString key);

// "act" when present and not empty, else "type" through element::at (throws
// element_out_of_range when absent).
QString activeType(const element &ele);

// True when the element has a non-empty "act".
bool hasAct(const element &ele);

// Element `name` in the container of time step `step` of a transient result
// set, or null when the step or the name is missing.  Never throws.
const element *elementAtStep(const std::map<qint32, elements> &steps, qint32 step,
                             const QString &name);
element *elementAtStep(std::map<qint32, elements> &steps, qint32 step, const QString &name);
