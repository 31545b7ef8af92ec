#pragma once
// Catches the warning Qt writes when a form's on_<object>_<signal> slot finds
// no object or signal of that name ("QMetaObject::connectSlotsByName: No
// matching signal for ..."): such a slot is never called. Every window and
// dock test builds its widgets while a WiringCheck lives and ends with
// QVERIFY_WIRED(check). LogCapture passes these lines on, so both can be used
// together.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class WiringCheck
{
public:
    WiringCheck()
    {
        QMutexLocker lock(&mutex());
        active().append(this);
        if (active().size() == 1)
            previous() = qInstallMessageHandler(&WiringCheck::handler);
    }
    ~WiringCheck()
    {
        QMutexLocker lock(&mutex());
        active().removeOne(this);
        if (active().isEmpty())
            qInstallMessageHandler(previous());
    }
    WiringCheck(const WiringCheck &) = delete;
    WiringCheck &operator=(const WiringCheck &) = delete;

    // The wiring warnings seen while this check lives.
    QStringList warnings() const
    {
        QMutexLocker lock(&mutex());
        return m_warnings;
    }

    // Records msg in every live check when it is a wiring warning; true then.
    static bool note(const QString &msg)
    {
        if (!msg.contains(QLatin1String("connectSlotsByName")))
            return false;
        if (forwarding())
            return true; // noted already by the handler that passed it on
        QMutexLocker lock(&mutex());
        for (WiringCheck *c : active())
            c->m_warnings << msg;
        return true;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m(QMutex::Recursive);
        return m;
    }
    static QList<WiringCheck *> &active()
    {
        static QList<WiringCheck *> list;
        return list;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        note(msg);
        QtMessageHandler prev;
        {
            QMutexLocker lock(&mutex());
            prev = previous();
        }
        forwarding() = true;
        if (prev)
            prev(type, ctx, msg);
        else
            qt_message_output(type, ctx, msg);
        forwarding() = false;
    }
    static bool &forwarding()
    {
        thread_local bool f = false;
        return f;
    }

    QStringList m_warnings;
};

#define QVERIFY_WIRED(check)                                                                       \
    QVERIFY2((check).warnings().isEmpty(), qPrintable((check).warnings().join(QLatin1Char('\n'))))
