#pragma once
// The count of receivers of any object's signal, for tests that check a
// connection is made once.

#include <QObject>

// Reaches QObject's protected receivers() through a pointer to member of
// QObject, so no object is cast to a class it is not.
class ReceiverProbe : public QObject
{
public:
    static int of(const QObject *sender, const char *signal)
    {
        int (QObject::*count)(const char *) const = &ReceiverProbe::receivers;
        return (sender->*count)(signal);
    }
};
