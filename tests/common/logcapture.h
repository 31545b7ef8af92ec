#pragma once
// Collects the Qt log lines and the console lines (TarvoMsg::console and
// consoleRaw) written while it lives, so that a test can check what was
// logged at which level and tell a message box request from a console line.
// Lines may come from any thread.  The lines are not passed on to the
// handler that was installed before.

#include "services/tarvomsg.h"
#include "wiringcheck.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QRegularExpression>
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

        bool operator==(const Line &other) const { return type == other.type && text == other.text; }
    };

    LogCapture()
    {
        {
            QMutexLocker lock(&mutex());
            m_outer = current();
            current() = this;
        }
        m_previous = qInstallMessageHandler(&LogCapture::handler);
        m_connection = QObject::connect(TarvoMsg::logger(), &TarvoMsg::TarvoLogger::msgConsole,
                                        [this](const QString &line) {
                                            QMutexLocker lock(&mutex());
                                            console << line;
                                        });
    }
    ~LogCapture()
    {
        QObject::disconnect(m_connection);
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        current() = m_outer;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Lines with exactly this text are not kept (a platform's remark).
    void ignore(const QString &text) { m_ignored << text; }

    // The lines collected so far; they are forgotten.
    QList<Line> take()
    {
        QMutexLocker lock(&mutex());
        QList<Line> out;
        out.swap(lines);
        return out;
    }

    // Number of all lines.
    int count() const { return lines.size(); }
    // Lines of the given level whose text contains the fragment.
    int count(QtMsgType type, const QString &fragment) const
    {
        int n = 0;
        for (const Line &l : lines)
            if (l.type == type && l.text.contains(fragment))
                ++n;
        return n;
    }
    // Texts of the lines of the given level (containing the fragment), in order.
    QStringList texts(QtMsgType type, const QString &fragment = QString()) const
    {
        QStringList out;
        for (const Line &l : lines)
            if (l.type == type && l.text.contains(fragment))
                out << l.text;
        return out;
    }

    // Console lines that contain the fragment.
    int consoleCount(const QString &fragment) const
    {
        int n = 0;
        for (const QString &l : console)
            if (l.contains(fragment))
                ++n;
        return n;
    }
    // The console lines without the time stamp ("<i>...</i>") in front.
    QStringList consoleTexts() const
    {
        static const QRegularExpression stamp(QStringLiteral("^<i>[^<]*</i>"));
        QStringList out;
        for (QString line : console)
            out << line.remove(stamp);
        return out;
    }

    // Everything above debug level that is not the root line of a workspace
    // resolution, and the console lines.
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
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        WiringCheck::note(msg);
        QMutexLocker lock(&mutex());
        LogCapture *c = current();
        if (c && !c->m_ignored.contains(msg))
            c->lines.append({type, msg});
    }

    LogCapture *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMetaObject::Connection m_connection;
    QStringList m_ignored;
};
