#ifndef TARVOGENERALPROPS_H
#define TARVOGENERALPROPS_H

#include <QString>

#include <map>
#include <vector>

// The process-wide table of general settings: for every setting name its
// current value, category, type, default value and allowed values, each kept
// in its own column.  Names compare without regard to case and keep the
// spelling under which they were first stored.  Only the GUI thread changes
// the store; there is no lock.
namespace tarvoGeneralProps {

// Orders setting names without regard to case (no allocation).
struct NameLess
{
    bool operator()(const QString &a, const QString &b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

using Column = std::map<QString, QString, NameLess>;

// The five columns of the store.
struct Store
{
    Column value;
    Column category;
    Column type;
    Column defaultValue;
    Column allowed;
};

// A copy of the whole store, and putting such a copy back in its place (for
// a step whose changes are taken back when it fails).
Store snapshot();
void restore(Store copy);

// The current value of a setting, or "" when it has none.  Never inserts.
QString get(QString name);

// Stores value as the current value (always, also when empty).  Each of the
// other four arguments is stored in its column only when it is non-empty.
void set(QString name, QString value, QString category = QString(), QString type = QString(),
         QString defaultValue = QString(), QString allowedValues = QString());

// With a non-empty dir: reads dir/generalsettings_<user name>.csv over the
// current contents (file is ignored).  With an empty dir: registers the
// built-in settings, then reads file, or the user file "generalsettings.csv"
// when file is empty.  Reports through console and debug lines only.
void load(QString dir, QString file);

// Clears all five columns and registers the built-in settings.
void registerDefaults();

// Read-only views of the five columns (for inspection and tests).
const Column &values();
const Column &categories();
const Column &types();
const Column &defaultValues();
const Column &allowedValues();

// One built-in setting as registered by registerDefaults().
struct BuiltinSetting
{
    const char *name;
    const char *category;
    const char *type;
    const char *value;
    const char *allowed; // allowed values of a "list" setting, else ""
};

// The built-in settings in the order of their registration.
const std::vector<BuiltinSetting> &builtinSettings();

// Whether registerDefaults() gives the setting a default value: every "list"
// setting and every setting of the categories "solver options" and "physics".
bool builtinHasDefault(const BuiltinSetting &s);

} // namespace tarvoGeneralProps

#endif // TARVOGENERALPROPS_H
