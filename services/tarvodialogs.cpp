/*
 * Shows Qt's standard file, colour and font dialogs, or asks a replacement function while one is
 * installed. A single process-wide slot decides: each chooser tests it first, and an empty slot
 * leads to the Qt dialog. ChooserGuard fills the slot and puts the earlier function back when it
 * ends, so nested guards have to end in the reverse order of their creation.
 */
#include "tarvodialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace TarvoDialogs {

namespace {

Chooser& currentChooser()
{
    static Chooser chooser;
    return chooser;
}

} // namespace

// The earlier function is moved into m_previous before the body overwrites the slot; the other way
// round it would be lost.
ChooserGuard::ChooserGuard(Chooser chooser) : m_previous(std::move(currentChooser()))
{
    currentChooser() = std::move(chooser);
}

ChooserGuard::~ChooserGuard()
{
    currentChooser() = std::move(m_previous);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedFilter)
{
    if (const Chooser& choose = currentChooser()) {
        const Answer a = choose({Request::OpenFile, caption, dir, filter, {}, {}});
        // On Cancel the caller's selectedFilter stays as it was, and a file name in the answer is
        // ignored.
        if (selectedFilter && a.accepted)
            *selectedFilter = a.selectedFilter;
        return a.accepted ? a.fileName : QString();
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedFilter)
{
    if (const Chooser& choose = currentChooser()) {
        const Answer a = choose({Request::SaveFile, caption, dir, filter, {}, {}});
        if (selectedFilter && a.accepted)
            *selectedFilter = a.selectedFilter;
        return a.accepted ? a.fileName : QString();
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title, bool withAlpha)
{
    if (const Chooser& choose = currentChooser()) {
        const Answer a = choose({Request::Color, title, {}, {}, initial, {}});
        return a.accepted ? a.color : QColor();
    }
    return QColorDialog::getColor(initial, parent, title,
                                  withAlpha ? QColorDialog::ShowAlphaChannel
                                            : QColorDialog::ColorDialogOptions());
}

QFont getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title)
{
    if (const Chooser& choose = currentChooser()) {
        const Answer a = choose({Request::Font, title, {}, {}, {}, initial});
        if (ok)
            *ok = a.accepted;
        // A cancelled answer yields the initial font, even when its own font field is set.
        return a.accepted ? a.font : initial;
    }
    return QFontDialog::getFont(ok, initial, parent, title);
}

} // namespace TarvoDialogs
