/*
 * Calls each dialog function with a guard alive whose callback answers in the user's place, then
 * compares what the caller got back with what the callback was asked. The data rows pair a kind of
 * dialog with accepted or cancelled, and each test body switches on that kind to make the matching
 * call. The nesting tests show which of two live guards answers. The last tests build small
 * widgets that connect their slots by name while a WiringCheck is alive and count the warnings it
 * gathered.
 */
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"

#include "logcapture.h"
#include "wiringcheck.h"

#include <QtTest>
#include <QtWidgets>

// The seams through which tests answer the always-shown dialogs, and the
// check that fails a test on a form slot without its object.

using Question = TarvoMsg::Question;

class tst_dialogseams : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first, then the slot of the same name once for each row
    // it added.
    void answererSeesEachQuestion_data();
    void answererSeesEachQuestion();
    void answererGuardsNest();
    void chooserSeesEachRequest_data();
    void chooserSeesEachRequest();
    void chooserGuardsNest();
    void wiringCheckCatchesSlotWithoutObject();
    void wiringCheckSeesThroughLogCapture();
};

void tst_dialogseams::answererSeesEachQuestion_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected");
    // getItem and getText give "" on cancel, getMultiLineText its preset;
    // askYesNo answers "1" for true here.
    QTest::newRow("item chosen") << int(Question::Item) << true << "b";
    QTest::newRow("item cancelled") << int(Question::Item) << false << "";
    QTest::newRow("text typed") << int(Question::Text) << true << "typed";
    QTest::newRow("text cancelled") << int(Question::Text) << false << "";
    QTest::newRow("block typed") << int(Question::MultiLineText) << true << "typed";
    QTest::newRow("block cancelled") << int(Question::MultiLineText) << false << "preset";
    QTest::newRow("yes") << int(Question::YesNo) << true << "1";
    QTest::newRow("no") << int(Question::YesNo) << false << "0";
}

void tst_dialogseams::answererSeesEachQuestion()
{
    QFETCH(int, kind);
    QFETCH(bool, accepted);
    QFETCH(QString, expected);
    // Declared before the guard because the callback appends to it by reference, so it has to
    // outlive the guard.
    QList<Question> asked;
    TarvoMsg::AnswererGuard guard([&](const Question &q) {
        asked << q;
        // The text is filled in even when accepted is false, so the cancelled rows also prove that
        // it is dropped. For an item, index 1 of {"a", "b"} gives "b", which differs from both the
        // first entry and the preset.
        return TarvoMsg::Answer{accepted, q.kind == Question::Item ? q.items.value(1) : QStringLiteral("typed")};
    });
    QString got;
    switch (kind) {
    case Question::Item:
        got = TarvoMsg::getItem(nullptr, "T", "L", {"a", "b"}, "preset");
        break;
    case Question::Text:
        got = TarvoMsg::getText(nullptr, "T", "L", "preset", "hint");
        break;
    case Question::MultiLineText:
        got = TarvoMsg::getMultiLineText(nullptr, "T", "L", "preset");
        break;
    default:
        got = TarvoMsg::askYesNo(nullptr, "L") ? "1" : "0";
    }
    QCOMPARE(got, expected);
    // QCOMPARE leaves the function on failure, so the indexing below is reached only with exactly
    // one question recorded.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(int(asked[0].kind), kind);
    QCOMPARE(asked[0].label, QStringLiteral("L"));
    // askYesNo is passed neither title nor preset, so the title checked here is one it supplies
    // itself.
    if (kind == Question::YesNo) {
        QCOMPARE(asked[0].title, QStringLiteral("Question"));
    } else {
        QCOMPARE(asked[0].title, QStringLiteral("T"));
        QCOMPARE(asked[0].preset, QStringLiteral("preset"));
    }
    if (kind == Question::Item)
        QCOMPARE(asked[0].items, QStringList({"a", "b"}));
}

void tst_dialogseams::answererGuardsNest()
{
    TarvoMsg::AnswererGuard outer([](const Question &) { return TarvoMsg::Answer{true, "outer"}; });
    {
        TarvoMsg::AnswererGuard inner([](const Question &) { return TarvoMsg::Answer{true, "inner"}; });
        QCOMPARE(TarvoMsg::getText(nullptr, "T", "L"), QStringLiteral("inner"));
    }
    // The inner guard is gone by now; the outer answer shows that its end brought the earlier
    // answerer back instead of leaving none.
    QCOMPARE(TarvoMsg::getText(nullptr, "T", "L"), QStringLiteral("outer"));
}

void tst_dialogseams::chooserSeesEachRequest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("open") << int(TarvoDialogs::Request::OpenFile) << true;
    QTest::newRow("open cancelled") << int(TarvoDialogs::Request::OpenFile) << false;
    QTest::newRow("save") << int(TarvoDialogs::Request::SaveFile) << true;
    QTest::newRow("save cancelled") << int(TarvoDialogs::Request::SaveFile) << false;
    QTest::newRow("colour") << int(TarvoDialogs::Request::Color) << true;
    QTest::newRow("colour cancelled") << int(TarvoDialogs::Request::Color) << false;
    QTest::newRow("font") << int(TarvoDialogs::Request::Font) << true;
    QTest::newRow("font cancelled") << int(TarvoDialogs::Request::Font) << false;
}

void tst_dialogseams::chooserSeesEachRequest()
{
    using namespace TarvoDialogs;
    QFETCH(int, kind);
    QFETCH(bool, accepted);
    QList<Request> asked;
    QFont chosenFont(QStringLiteral("Serif"), 17);
    ChooserGuard guard([&](const Request &r) {
        asked << r;
        // Every kind gets the same fully filled answer, cancelled or not. Each function must pick
        // out its own field, and ignore it when accepted is false.
        TarvoDialogs::Answer a;
        a.accepted = accepted;
        a.fileName = QStringLiteral("/tmp/x.csv");
        a.selectedFilter = QStringLiteral("CSV (*.csv)");
        a.color = Qt::red;
        a.font = chosenFont;
        return a;
    });
    // A value that no answer contains, so a cancelled request can be seen to leave the caller's
    // filter alone.
    QString filter = QStringLiteral("before");
    switch (kind) {
    case Request::OpenFile:
    case Request::SaveFile: {
        const QString got = kind == Request::OpenFile
            ? getOpenFileName(nullptr, "Open", "/dir", "CSV (*.csv)", &filter)
            : getSaveFileName(nullptr, "Save", "/dir", "CSV (*.csv)", &filter);
        // QString compares null and empty as equal, so a cancelled row accepts either.
        QCOMPARE(got, accepted ? QStringLiteral("/tmp/x.csv") : QString());
        QCOMPARE(filter, accepted ? QStringLiteral("CSV (*.csv)") : QStringLiteral("before"));
        // value(0) yields a default Request when nothing was recorded, so the comparison fails
        // instead of indexing an empty list; the count is checked only after the switch.
        QCOMPARE(asked.value(0).dir, QStringLiteral("/dir"));
        QCOMPARE(asked.value(0).filter, QStringLiteral("CSV (*.csv)"));
        break;
    }
    case Request::Color: {
        const QColor got = getColor(Qt::blue, nullptr, "Colour");
        // Cancelling gives an invalid colour, not the initial blue, whereas a cancelled font
        // request below gives back its initial font.
        QCOMPARE(got, accepted ? QColor(Qt::red) : QColor());
        QCOMPARE(asked.value(0).color, QColor(Qt::blue));
        break;
    }
    default: {
        // Starts as the opposite of the expected result, so a getFont that never wrote to it would
        // fail.
        bool ok = !accepted;
        const QFont initial(QStringLiteral("Sans"), 9);
        const QFont got = getFont(&ok, initial, nullptr, "Font");
        QCOMPARE(ok, accepted);
        QCOMPARE(got, accepted ? chosenFont : initial);
        QCOMPARE(asked.value(0).font, initial);
    }
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(int(asked[0].kind), kind);
}

void tst_dialogseams::chooserGuardsNest()
{
    using namespace TarvoDialogs;
    ChooserGuard outer([](const Request &) { return TarvoDialogs::Answer{true, "outer", {}, {}, {}}; });
    {
        ChooserGuard inner([](const Request &) { return TarvoDialogs::Answer{true, "inner", {}, {}, {}}; });
        QCOMPARE(getSaveFileName(nullptr, "S", "", ""), QStringLiteral("inner"));
    }
    QCOMPARE(getSaveFileName(nullptr, "S", "", ""), QStringLiteral("outer"));
}

namespace {

// A form-like widget whose by-name slot has no object.
class Unwired : public QWidget
{
    Q_OBJECT
public:
    Unwired()
    {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("pushButton_here"));
        // Must follow setObjectName: slots are matched as on_<object name>_<signal>, so a button
        // still unnamed would not be found.
        QMetaObject::connectSlotsByName(this);
    }
public slots:
    void on_pushButton_here_clicked() {}
    // No child is called pushButton_missing, so connecting by name logs a warning with this slot's
    // name.
    void on_pushButton_missing_clicked() {}
};

// The counterpart without the unmatched slot, showing that a fully connected widget gives no
// warning.
class Wired : public QWidget
{
    Q_OBJECT
public:
    Wired()
    {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("pushButton_here"));
        QMetaObject::connectSlotsByName(this);
    }
public slots:
    void on_pushButton_here_clicked() {}
};

} // namespace

void tst_dialogseams::wiringCheckCatchesSlotWithoutObject()
{
    // Has to exist before the widgets, since the warning is given inside their constructors.
    WiringCheck check;
    { Wired w; }
    // Checked before Unwired is built, so the single warning counted next can only come from that
    // widget.
    QVERIFY(check.warnings().isEmpty());
    { Unwired w; }
    QCOMPARE(check.warnings().size(), 1);
    QVERIFY(check.warnings()[0].contains(QLatin1String("on_pushButton_missing_clicked")));
}

void tst_dialogseams::wiringCheckSeesThroughLogCapture()
{
    // Either may be set up first; the warning is seen once.
    {
        WiringCheck check;
        LogCapture log;
        { Unwired w; }
        QCOMPARE(check.warnings().size(), 1);
    }
    {
        // The same steps with the two set up in the opposite order; the block above has already
        // ended both of its own.
        LogCapture log;
        WiringCheck check;
        { Unwired w; }
        QCOMPARE(check.warnings().size(), 1);
    }
}

// Widgets need a QApplication, which this macro creates when the widgets module is in use.
QTEST_MAIN(tst_dialogseams)
#include "tst_dialogseams.moc"
