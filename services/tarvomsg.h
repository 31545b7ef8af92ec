#ifndef TARVOMSG_H
#define TARVOMSG_H

// The one road by which the program tells the user something: message boxes
// (or log lines when no box may be shown), console lines, debug lines and a
// few small modal input dialogs.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;
class QWidget;

namespace TarvoMsg {

// Kind of a message given to message(). Other values show no box.
enum MsgKind : int {
    MsgInformation = 0,
    MsgWarning = 1,
    MsgCritical = 2,
    MsgQuestion = 3
};

// Carries console lines to whoever listens to msgConsole. One instance per
// process, see logger().
class TarvoLogger : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void msgConsole(QString msg);
};

// --- callable from any thread ---------------------------------------------

// Information box without parent, or an info line in the log.
void info(const QString& text);
// A box of the given kind when boxes are allowed, shown by the GUI thread
// while the caller waits; otherwise a log line. Returns the button pressed
// (QMessageBox::StandardButton) for a question, else 0; 0 whenever no box
// is shown.
int message(int kind, const QString& text, QWidget* parent = nullptr);
// "<i>yyyy-MM-dd, hh:mm:ss: </i>text" to msgConsole; the text alone to the log.
void console(const QString& text);
// The text unchanged to msgConsole and to the log.
void consoleRaw(const QString& text);
// The text at debug level, unquoted.
void debug(const QString& text);
// False while the quiet flag is set or TARVO_BATCH or TARVO_CUSTOM is "1".
bool guiAllowed();
// The process-wide logger, created on first call.
TarvoLogger* logger();
// Runs f in the given thread (nullptr: the calling thread) and returns when
// it has run. The target thread must be running an event loop unless it is
// the calling thread.
void runInThread(std::function<void()> f, QThread* thread);

// While a hold lives, the boxes that message() would show for information,
// warnings and critical texts asked for on the GUI thread are kept instead:
// each text goes to the log at its level at once, and release() shows the
// kept boxes in their order; a hold that ends unreleased drops them (they
// stay in the log). Questions are asked as usual, and messages from other
// threads are never kept (shown or logged as without a hold). Made on the
// GUI thread around a step whose outcome decides whether its boxes are worth
// showing (an opening that fails tells its one reason instead).  A hold
// keeps each box once: the same box (kind and text) asked for again is
// logged again but not kept twice.  A hold released while an outer one is
// active hands its boxes to that one.
//
// The holds form a stack owned by the GUI thread: the innermost hold that
// is still active keeps. A hold released (or destroyed) out of order leaves
// the stack at once, wherever it is in it, so no other hold ever hands
// messages back to it. A hold made on another thread keeps nothing.
class BoxHold
{
public:
    BoxHold();
    ~BoxHold();
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;

    // The kept texts, in their order.
    QStringList texts() const;
    // Ends the hold and shows the kept boxes (where boxes may be shown), or
    // hands them to the innermost hold still active.
    void release();

private:
    friend int message(int kind, const QString& text, QWidget* parent);
    struct Kept;
    Kept* m_kept;
    bool m_active = false;
};

// --- GUI thread only; always shown -----------------------------------------

// Choice from a list; "" when cancelled.
QString getItem(QWidget* parent, QString title, QString label, QStringList items,
                QString preset = QString());
// Yes/No question; true exactly for Yes.
bool askYesNo(QWidget* parent, QString text);
// One line of text with a red hint below; "" when cancelled.
QString getText(QWidget* parent, QString title, QString label, QString preset = QString(),
                QString hint = QString());
// A block of text; the preset unchanged when cancelled.
QString getMultiLineText(QWidget* parent, QString title, QString label,
                         QString preset = QString());

// --- answering the always-shown dialogs without a person -------------------

// One request of askYesNo, getItem, getText or getMultiLineText.
struct Question
{
    enum Kind { YesNo, Item, Text, MultiLineText };
    Kind kind;
    QString title; // askYesNo: "Question"
    QString label; // askYesNo: its text
    QStringList items; // getItem only
    QString preset;
};
// What the dialog would have returned: accepted false is Cancel (or No);
// text is the chosen item or the typed text.
struct Answer
{
    bool accepted = false;
    QString text;
};
using Answerer = std::function<Answer(const Question&)>;

// While a guard lives, the four dialogs ask its answerer instead of a person
// (GUI thread only). Guards nest; the innermost answers. Meant for tests.
class AnswererGuard
{
public:
    explicit AnswererGuard(Answerer answerer);
    ~AnswererGuard();
    AnswererGuard(const AnswererGuard&) = delete;
    AnswererGuard& operator=(const AnswererGuard&) = delete;

private:
    Answerer m_previous;
};

} // namespace TarvoMsg

#endif // TARVOMSG_H
