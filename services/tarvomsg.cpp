#include "tarvomsg.h"

#include "handoff.h"
#include "tarvoenv.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QPalette>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace TarvoMsg {

namespace {

const char kLogoIcon[] = ":/iconsVORN/icons VORN/logo_tarvo_blatt_noBack.png";

QIcon logoIcon()
{
    return QIcon(QString::fromLatin1(kLogoIcon));
}

// A call of runInThread crosses to the other thread and back through Qt's
// event queue, whose locks a thread sanitizer does not see (QtCore is not
// built for it).  The hand-offs of each call are annotated on addresses of
// that call alone (services/handoff.h; nothing in other builds): the caller
// hands the call over on the trigger object, whose address reaches the other
// thread as the signal's argument, before anything of the call's copy in the
// connection is read there; the call hands back on an address of its own,
// which the caller takes back when it returns, and whichever thread destroys
// a copy of the call takes over what the others did with it.
struct HandedOffCall
{
    std::function<void()> f;
    std::shared_ptr<const char> handBack = std::make_shared<const char>(0);
    void operator()(QObject* trigger) const
    {
        handOffAcquire(trigger);
        f();
        handOffRelease(handBack.get());
    }
    ~HandedOffCall()
    {
        if (handBack)
            handOffAcquire(handBack.get());
    }
};

// A box handed to the GUI thread. The caller owns result and text and waits
// until the box has run.
struct BoxRequest
{
    int* result;
    int kind;
    const QString* text;
    QWidget* parent;
};

// Runs in the GUI thread.
void showMessageBox(const BoxRequest& req, bool log = true)
{
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (req.kind) {
    case MsgInformation:
        title = QStringLiteral("Information");
        icon = QMessageBox::Information;
        break;
    case MsgWarning:
        title = QStringLiteral("Warning");
        icon = QMessageBox::Warning;
        if (log)
            qWarning().noquote() << *req.text;
        break;
    case MsgCritical:
        title = QStringLiteral("Critical");
        icon = QMessageBox::Critical;
        if (log)
            qCritical().noquote() << *req.text;
        break;
    case MsgQuestion:
        title = QStringLiteral("Question");
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        defaultButton = QMessageBox::Cancel;
        break;
    default:
        return; // unknown kind: no box
    }

    QMessageBox* box = new QMessageBox(req.parent);
    // Messages quote file lines, names and values: shown as they stand,
    // never read as markup (an <img> in them would make the box open a file).
    box->setTextFormat(Qt::PlainText);
    box->setText(*req.text);
    box->setWindowIcon(logoIcon());
    box->setWindowTitle(title);
    box->setIcon(icon);
    box->setStandardButtons(buttons);
    box->setDefaultButton(defaultButton);
    const int pressed = box->exec();
    delete box;
    if (req.kind == MsgQuestion)
        *req.result = pressed;
}

// The text to the log when no box may be shown.
void logMessage(int kind, const QString& text)
{
    switch (kind) {
    case MsgInformation:
        qInfo() << text;
        break;
    case MsgWarning:
        qWarning() << text;
        break;
    case MsgCritical:
        qCritical() << text;
        break;
    default:
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        fflush(stderr);
        break;
    }
}

// Gives dlg the program's icon and the title, and lays out the label, the
// editor below it (dlg takes it over) and OK and Cancel; returns the layout,
// for anything the caller adds below the buttons.
QVBoxLayout* fillInputDialog(QDialog* dlg, const QString& title, const QString& label,
                            QWidget* editor)
{
    dlg->setWindowIcon(logoIcon());
    dlg->setWindowTitle(title);
    QVBoxLayout* layout = new QVBoxLayout(dlg);
    QLabel* labelWidget = new QLabel(label, dlg);
    labelWidget->setTextFormat(Qt::PlainText);
    layout->addWidget(labelWidget);
    layout->addWidget(editor);
    QDialogButtonBox* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    layout->addWidget(buttons);
    return layout;
}

bool envIsOne(const char* name)
{
    return qgetenv(name) == QByteArrayLiteral("1");
}

} // namespace

bool guiAllowed()
{
    if (quietMode())
        return false;
    if (envIsOne("TARVO_BATCH"))
        return false;
    if (envIsOne("TARVO_CUSTOM"))
        return false;
    return true;
}

namespace {

// True on the thread of the application object (none: no GUI thread yet).
bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The active holds, innermost last.  Only the GUI thread touches it.
std::vector<BoxHold*>& holdStack()
{
    static std::vector<BoxHold*> stack;
    return stack;
}

void leaveHoldStack(BoxHold* hold)
{
    std::vector<BoxHold*>& stack = holdStack();
    stack.erase(std::remove(stack.begin(), stack.end(), hold), stack.end());
}

} // namespace

struct BoxHold::Kept
{
    QList<QPair<int, QString>> boxes; // kind, text
    QList<QPointer<QWidget>> parents;

    // Keeps a box unless the same box (kind and text) is kept already: a
    // step that meets one cause many times tells it once.
    void keep(int kind, const QString& text, QWidget* parent)
    {
        const QPair<int, QString> box(kind, text);
        if (boxes.contains(box))
            return;
        boxes.append(box);
        parents.append(QPointer<QWidget>(parent));
    }
};

BoxHold::BoxHold() : m_kept(new Kept)
{
    if (!onGuiThread())
        return; // keeps nothing
    m_active = true;
    holdStack().push_back(this);
}

BoxHold::~BoxHold()
{
    if (m_active)
        leaveHoldStack(this);
    delete m_kept;
}

QStringList BoxHold::texts() const
{
    QStringList out;
    for (const auto& box : m_kept->boxes)
        out << box.second;
    return out;
}

void BoxHold::release()
{
    if (!m_active)
        return;
    m_active = false;
    leaveHoldStack(this);
    QList<QPair<int, QString>> boxes;
    QList<QPointer<QWidget>> parents;
    boxes.swap(m_kept->boxes);
    parents.swap(m_kept->parents);
    if (!holdStack().empty()) {
        // An outer hold still keeps: the boxes are its now (they are logged).
        Kept* outer = holdStack().back()->m_kept;
        for (int i = 0; i < boxes.size(); ++i)
            outer->keep(boxes[i].first, boxes[i].second, parents[i].data());
        return;
    }
    if (!guiAllowed())
        return; // already in the log
    for (int i = 0; i < boxes.size(); ++i) {
        int ignored = 0;
        const BoxRequest req{&ignored, boxes[i].first, &boxes[i].second, parents[i].data()};
        QCoreApplication* app = QCoreApplication::instance();
        if (qobject_cast<QApplication*>(app))
            runInThread([req]() { showMessageBox(req, false); }, app->thread());
    }
}

int message(int kind, const QString& text, QWidget* parent)
{
    int result = 0;
    if ((kind == MsgInformation || kind == MsgWarning || kind == MsgCritical) && onGuiThread()
        && !holdStack().empty()) {
        holdStack().back()->m_kept->keep(kind, text, parent);
        // Logged as the box or, without boxes, as message() would.
        if (!guiAllowed())
            logMessage(kind, text);
        else if (kind == MsgInformation)
            qInfo().noquote() << text;
        else if (kind == MsgWarning)
            qWarning().noquote() << text;
        else
            qCritical().noquote() << text;
        return 0;
    }
    if (guiAllowed()) {
        // A box needs a widget application whose thread can run it; before it
        // exists and after it is gone the text goes to the log instead.
        QCoreApplication* app = QCoreApplication::instance();
        QThread* guiThread = app ? app->thread() : nullptr;
        if (qobject_cast<QApplication*>(app) && guiThread
            && QAbstractEventDispatcher::instance(guiThread)) {
            const BoxRequest req{&result, kind, &text, parent};
            runInThread([req]() { showMessageBox(req); }, guiThread);
            return result;
        }
    }
    logMessage(kind, text);
    return 0;
}

void info(const QString& text)
{
    message(MsgInformation, text, nullptr);
}

void console(const QString& text)
{
    const QString line = QStringLiteral("<i>")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd, hh:mm:ss"))
        + QStringLiteral(": </i>") + text;
    emit logger()->msgConsole(line);
    qInfo().noquote() << text;
}

void consoleRaw(const QString& text)
{
    emit logger()->msgConsole(text);
    qInfo().noquote() << text;
}

void debug(const QString& text)
{
    qDebug().noquote() << text;
}

TarvoLogger* logger()
{
    static TarvoLogger instance;
    return &instance;
}

void runInThread(std::function<void()> f, QThread* thread)
{
    QThread* current = QThread::currentThread();
    if (!thread)
        thread = current;
    const Qt::ConnectionType type =
        thread == current ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread);
    if (!dispatcher) {
        if (type == Qt::DirectConnection) {
            f();
            return;
        }
        qWarning("runInThread: the target thread has no event dispatcher; nothing was run");
        return;
    }
    HandedOffCall call{std::move(f)};
    const std::shared_ptr<const char> handBack = call.handBack;
    QObject* trigger = new QObject;
    QObject::connect(trigger, &QObject::destroyed, dispatcher, std::move(call), type);
    handOffRelease(trigger);
    delete trigger;
    handOffAcquire(handBack.get());
}

namespace {

Answerer& currentAnswerer()
{
    static Answerer answerer;
    return answerer;
}

} // namespace

AnswererGuard::AnswererGuard(Answerer answerer) : m_previous(std::move(currentAnswerer()))
{
    currentAnswerer() = std::move(answerer);
}

AnswererGuard::~AnswererGuard()
{
    currentAnswerer() = std::move(m_previous);
}

QString getItem(QWidget* parent, QString title, QString label, QStringList items, QString preset)
{
    if (const Answerer& answer = currentAnswerer()) {
        const Answer a = answer({Question::Item, title, label, items, preset});
        return a.accepted ? a.text : QString();
    }
    QDialog* dlg = new QDialog(parent);
    QComboBox* combo = new QComboBox;
    combo->addItems(items);
    fillInputDialog(dlg, title, label, combo);
    if (!preset.isEmpty()) {
        const int idx = combo->findText(preset, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (idx >= 0)
            combo->setCurrentIndex(idx);
    }
    const int rc = dlg->exec();
    const QString text = combo->currentText();
    delete dlg;
    return rc == QDialog::Accepted ? text : QString();
}

bool askYesNo(QWidget* parent, QString text)
{
    if (const Answerer& answer = currentAnswerer())
        return answer({Question::YesNo, QStringLiteral("Question"), text, {}, {}}).accepted;
    QMessageBox* box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("Question"));
    box->setWindowIcon(logoIcon());
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(QMessageBox::Question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    const int pressed = box->exec();
    delete box;
    return pressed == QMessageBox::Yes;
}

QString getText(QWidget* parent, QString title, QString label, QString preset, QString hint)
{
    if (const Answerer& answer = currentAnswerer()) {
        const Answer a = answer({Question::Text, title, label, {}, preset});
        return a.accepted ? a.text : QString();
    }
    QDialog* dlg = new QDialog(parent);
    QLineEdit* line = new QLineEdit(preset);
    QVBoxLayout* layout = fillInputDialog(dlg, title, label, line);
    QLabel* hintLabel = new QLabel(hint, dlg);
    hintLabel->setTextFormat(Qt::PlainText);
    QPalette pal = hintLabel->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, Qt::red);
    hintLabel->setPalette(pal);
    hintLabel->setForegroundRole(QPalette::WindowText);
    layout->addWidget(hintLabel);
    const int rc = dlg->exec();
    const QString text = line->text();
    delete dlg;
    return rc == QDialog::Accepted ? text : QString();
}

QString getMultiLineText(QWidget* parent, QString title, QString label, QString preset)
{
    if (const Answerer& answer = currentAnswerer()) {
        const Answer a = answer({Question::MultiLineText, title, label, {}, preset});
        return a.accepted ? a.text : preset;
    }
    QDialog* dlg = new QDialog(parent);
    QPlainTextEdit* edit = new QPlainTextEdit(preset);
    fillInputDialog(dlg, title, label, edit);
    const int rc = dlg->exec();
    const QString text = edit->toPlainText();
    delete dlg;
    return rc == QDialog::Accepted ? text : preset;
}

} // namespace TarvoMsg
