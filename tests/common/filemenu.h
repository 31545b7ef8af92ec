#pragma once
// File > Open of the main window as a person takes it: the menu's action
// triggered, the file name typed into Qt's own file dialog and Return
// pressed, answered from a timer inside the dialog's event loop.

#include "app/tarvoviewer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

inline void openThroughFileMenu(TarvoViewer &viewer, const QString &file)
{
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&answer, file] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer.stop();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->clear();
        QTest::keyClicks(edit, file);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    answer.start();
    QAction *open = viewer.findChild<QAction *>(QStringLiteral("actionOpen"));
    QVERIFY(open);
    open->trigger();
    // Answered: the dialog came up and went.
    QVERIFY(!answer.isActive());
}
