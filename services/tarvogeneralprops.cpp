/*
 * Keeps general settings in one process-wide store, filled from built-in defaults and
 * semicolon-separated files. The store holds parallel columns (value, category, type, default,
 * allowed values) keyed by setting name. Calling load with an empty dir resets the store to the
 * built-ins and lays the file over them; with a dir it lays that folder's user file over what is
 * already there. The built-ins therefore have to be registered first, since a line with an unknown
 * name is accepted only in the user keys category.
 */
#include "tarvogeneralprops.h"

#include "fileaccess.h"
#include "tarvoenv.h"
#include "tarvomsg.h"
#include "utilities.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

#include <utility>

namespace tarvoGeneralProps {

namespace {

// The store, alive from program start to exit.
Store &store()
{
    static Store s;
    return s;
}

// Writes value under name; a new name keeps the given spelling, an existing
// one keeps its first spelling.
void put(Column &column, const QString &name, const QString &value)
{
    const auto it = column.find(name);
    if (it != column.end())
        it->second = value;
    else
        column.emplace(name, value);
}

const QString userKeysCategory = QStringLiteral("user keys");

} // namespace

Store snapshot() { return store(); }
void restore(Store copy) { store() = std::move(copy); }

// These references show the live columns: a later set, load or restore changes what they hold, and
// registerDefaults empties them, which invalidates iterators into them.
const Column &values() { return store().value; }
const Column &categories() { return store().category; }
const Column &types() { return store().type; }
const Column &defaultValues() { return store().defaultValue; }
const Column &allowedValues() { return store().allowed; }

QString get(QString name)
{
    const Column &column = store().value;
    const auto it = column.find(name);
    return it == column.end() ? QString() : it->second;
}

void set(QString name, QString value, QString category, QString type, QString defaultValue,
         QString allowedValues)
{
    Store &s = store();
    // The value is written even when it is empty, whereas an empty argument below leaves its
    // column as it was.
    put(s.value, name, value);
    if (!category.isEmpty())
        put(s.category, name, category);
    if (!type.isEmpty())
        put(s.type, name, type);
    if (!defaultValue.isEmpty())
        put(s.defaultValue, name, defaultValue);
    if (!allowedValues.isEmpty())
        put(s.allowed, name, allowedValues);
}

bool builtinHasDefault(const BuiltinSetting &s)
{
    return qstrcmp(s.type, "list") == 0 || qstrcmp(s.category, "solver options") == 0
           || qstrcmp(s.category, "physics") == 0;
}

void registerDefaults()
{
    Store &s = store();
    // Clearing also removes user keys and values left by earlier loads, which the loop below would
    // not overwrite.
    s.value.clear();
    s.category.clear();
    s.type.clear();
    s.defaultValue.clear();
    s.allowed.clear();

    for (const BuiltinSetting &b : builtinSettings()) {
        const QString name = QString::fromUtf8(b.name);
        const QString value = QString::fromUtf8(b.value);
        put(s.value, name, value);
        put(s.type, name, QString::fromUtf8(b.type));
        put(s.category, name, QString::fromUtf8(b.category));
        if (qstrcmp(b.type, "list") == 0)
            put(s.allowed, name, QString::fromUtf8(b.allowed));
        if (builtinHasDefault(b))
            put(s.defaultValue, name, value);
    }
}

void load(QString dir, QString file)
{
    if (!dir.isEmpty()) {
        // A file argument is replaced here, and the store is not reset, so settings absent from
        // the user's file keep their current values.
        file = dir + QStringLiteral("/generalsettings_") + userName() + QStringLiteral(".csv");
    } else {
        // Runs before the file is opened, so the built-ins are in force even when it is missing or
        // unreadable.
        registerDefaults();
        if (file.isEmpty())
            file = userFile(QStringLiteral("generalsettings.csv"));
    }

    TarvoMsg::console(QStringLiteral("Trying to (re)load general settings file ") + file
                      + QStringLiteral(" ..."));

    TextFileReader stream(file); // noted for the warning after an opening, which says why
    if (!stream.isOpen()) {
        if (!stream.check().present())
            TarvoMsg::console(QStringLiteral("General settings file ") + file
                              + QStringLiteral(" not found!"));
        else
            TarvoMsg::console(QStringLiteral("General settings file ") + file + QLatin1Char(' ')
                              + stream.check().words + QLatin1Char('!'));
        return;
    }

    static const QString semi = QStringLiteral("$SEMI$");
    Store &s = store();
    int stored = 0;
    QString line;
    while (stream.readLine(line)) {
        const qint64 lineNumber = stream.lineNumber();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;

#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
        // Empty parts count as fields: "x;user keys;;1;;" gives six, with type, default and
        // allowed values empty.
        const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
#else
        const QStringList fields = line.split(QLatin1Char(';'), QString::KeepEmptyParts);
#endif
        if (fields.size() < 6) {
            TarvoMsg::console(QStringLiteral("Line contains less than 6 entries!") + filePlace(file, lineNumber));
            continue;
        }

        const QString name = fields.at(0).trimmed();
        QString category = fields.at(1).trimmed();
        const QString type = fields.at(2).trimmed();
        // $SEMI$ is turned back only after the split, so a$SEMI$b arrives as the one value a;b
        // instead of two fields.
        const QString value = fields.at(3).trimmed().replace(semi, QStringLiteral(";"));
        const QString defaultValue = fields.at(4).trimmed().replace(semi, QStringLiteral(";"));
        const QString allowed = fields.at(5).trimmed().replace(semi, QStringLiteral(";"));

        if (category != userKeysCategory && s.value.find(name) == s.value.end()) {
            qDebug() << "tarvoGeneralProps: WARNING skipping unknown property" << name;
            continue;
        }

        // The category already stored wins over the one in the file, so a line marked user keys
        // can change a known setting's value without moving it to that category.
        const auto known = s.category.find(name);
        if (known != s.category.end() && known->second != category) {
            category = known->second;
            qDebug() << "tarvoGeneralProps: using new default category" << category << "for" << name;
        }

        // Unlike in set, empty fields overwrite what is stored. When a name is repeated, its last
        // line wins and each line adds to the count.
        put(s.allowed, name, allowed);
        put(s.category, name, category);
        put(s.defaultValue, name, defaultValue);
        put(s.type, name, type);
        put(s.value, name, value);
        ++stored;
    }

    TarvoMsg::console(QStringLiteral("Loaded %1 settings from general settings file.").arg(stored));
}

} // namespace tarvoGeneralProps
