#pragma once
// While it lives, message boxes are shown (TARVO_BATCH is off), and each one
// is recorded and closed with OK from a timer as soon as it is up: the real
// box, with its own event loop, answered as a user would.

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

class BoxRecorder
{
public:
    BoxRecorder() : m_batch(qgetenv("TARVO_BATCH"))
    {
        qputenv("TARVO_BATCH", "0");
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }
    ~BoxRecorder() { qputenv("TARVO_BATCH", m_batch); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    QStringList boxes; // "title: text"
    QStringList texts; // the texts alone

private:
    QByteArray m_batch;
    QTimer m_timer;
};
