#ifndef TARVODIALOGS_H
#define TARVODIALOGS_H

// The standard file, colour and font choosers of the program. Every window
// asks through these functions, so that a test can answer in place of a
// person (see ChooserGuard).

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QWidget;

namespace TarvoDialogs {

// An existing file to open; "" when cancelled.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedFilter = nullptr);
// A file name to write; "" when cancelled.
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, QString* selectedFilter = nullptr);
// A colour; an invalid colour when cancelled. The alpha channel is offered
// when withAlpha is set.
QColor getColor(const QColor& initial, QWidget* parent, const QString& title,
                bool withAlpha = false);
// A font; *ok tells whether one was chosen (the initial font is returned
// when not).
QFont getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title);

// One request to a chooser.
struct Request
{
    enum Kind { OpenFile, SaveFile, Color, Font };
    Kind kind;
    QString caption; // title of the dialog
    QString dir;     // start location (files)
    QString filter;  // name filters (files)
    QColor color;    // initial colour
    QFont font;      // initial font
};
// What the chooser gives back: accepted false is Cancel.
struct Answer
{
    bool accepted = false;
    QString fileName;
    QString selectedFilter;
    QColor color;
    QFont font;
};
using Chooser = std::function<Answer(const Request&)>;

// While a guard lives, the choosers ask its function instead of showing a
// dialog (GUI thread only). Guards nest; the innermost answers. Meant for
// tests.
class ChooserGuard
{
public:
    explicit ChooserGuard(Chooser chooser);
    ~ChooserGuard();
    ChooserGuard(const ChooserGuard&) = delete;
    ChooserGuard& operator=(const ChooserGuard&) = delete;

private:
    Chooser m_previous;
};

} // namespace TarvoDialogs

#endif // TARVODIALOGS_H
