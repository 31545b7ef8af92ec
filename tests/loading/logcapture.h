#pragma once
// Collects the Qt log lines and the console lines of one test step, so that a
// test can tell a message box request from a console line.

#include "tarvomsg.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
    };

    LogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
        m_connection = QObject::connect(TarvoMsg::logger(), &TarvoMsg::TarvoLogger::msgConsole,
                                        [this](const QString &line) { console << line; });
    }
    ~LogCapture()
    {
        QObject::disconnect(m_connection);
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }

    // Lines of the given level whose text contains the fragment.
    int count(QtMsgType type, const QString &fragment) const
    {
        int n = 0;
        for (const Line &l : lines)
            if (l.type == type && l.text.contains(fragment))
                ++n;
        return n;
    }
    int consoleCount(const QString &fragment) const
    {
        int n = 0;
        for (const QString &l : console)
            if (l.contains(fragment))
                ++n;
        return n;
    }
    // Everything above debug level that is not the root line of a resolution.
    QStringList findings() const
    {
        QStringList out;
        for (const Line &l : lines) {
            if (l.type == QtDebugMsg)
                continue;
            if (l.type == QtInfoMsg && l.text.startsWith(QLatin1String("TarvoWorkspace set to")))
                continue;
            out << l.text;
        }
        for (const QString &c : console)
            out << QStringLiteral("console: ") + c;
        return out;
    }

    QList<Line> lines;
    QStringList console;

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        if (LogCapture *c = instance())
            c->lines.append({type, msg});
    }

    QtMessageHandler m_previous = nullptr;
    QMetaObject::Connection m_connection;
};
