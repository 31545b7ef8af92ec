#pragma once
// While an EnvOverride lives, the environment variable `name` has `value`
// (unset when the value is null); then it is back as it was.

#include <QByteArray>
#include <QtGlobal>

class EnvOverride
{
public:
    EnvOverride(const char *name, const QByteArray &value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvOverride()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    const char *m_name;
    bool m_was;
    QByteArray m_old;
};
