// The Info tab of the characteristic window: the exact info texts of each
// kind of characteristic, the blocks shown on the tab, and the info file
// written through "Save Info".

#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/tarvodialogs.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <list>
#include <memory>

using namespace CharactRecords;

// Each test opens a characteristic window over an element it owns, then reads the text from
// infoText(), from the labels of the tab or from the saved file. The data functions feed the two
// table-driven tests; the other tests set up one window each. Save dialogs are answered by a
// ChooserGuard callback, which must exist before the save is triggered. The window is a local of
// the test, so it is gone before cleanup() drops the elements it was opened on.
class TestCharactInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void infoTexts_data();
    void infoTexts();
    void turboMapText();
    void blocksOnTheTab_data();
    void blocksOnTheTab();
    void saveOffersTheDefaultFile();
    void saveWritesLatin1WithOneLineEnd();
    void nameOutsideLatin1();
    void cancelWritesNothing();
    void unwritablePathWarns();

private:
    std::unique_ptr<TarvoCharact2D> open(const QString &file, const QStringList &props,
                                         const QString &outDir = QString());

    std::unique_ptr<WiringCheck> m_check;
    // A std::list, because its entries keep their addresses when more are added. A window opened
    // earlier stays on the same element.
    std::list<element> m_elements;
};

void TestCharactInfo::init()
{
    m_check = std::make_unique<WiringCheck>();
}

// The wiring check is evaluated while it still exists. Objects waiting for deleteLater() are then
// deleted by hand, since no event loop runs between tests, and the elements go last so that they
// outlive these objects.
void TestCharactInfo::cleanup()
{
    QVERIFY_WIRED(*m_check);
    m_check.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_elements.clear();
}

// Builds the record from the stored element, not from a temporary, so that the record and the
// window share one element. outDir has to be set here, before the record is handed over to the
// window.
std::unique_ptr<TarvoCharact2D> TestCharactInfo::open(const QString &file, const QStringList &props,
                                                      const QString &outDir)
{
    m_elements.push_back(elementOf(props));
    auto d = recordOf(file, m_elements.back());
    d->outDir = outDir;
    // d->dataFile can stand beside std::move(d): the move is only a cast, and the record changes
    // hands inside make_unique, after all arguments are evaluated.
    return std::make_unique<TarvoCharact2D>(m_elements.back(), d->dataFile, QStringLiteral("txtTARVO"),
                                            std::move(d));
}

void TestCharactInfo::infoTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("expected");

    // The six-digit number format switches to an exponent at one million, so 1000000 reads 1e+06
    // while 300 stays plain. The euro sign has no place in Latin-1 but must survive in the text;
    // it is lost only when the text is saved.
    QTest::newRow("K, one million, Latin-1 comment")
        << "infotexts.txt" << QStringList{"name=C9", "type=c", "cchar=KBIG"}
        << QString::fromUtf8("! Käse € booster\n\n\n"
                             "revmin revmax: 300 1e+06\n\n"
                             "vol rr torque: 0.5 0.05 40\n\n"
                             "ratmax efficiency: 1.8 0.9\n\n");
    // The numbers agree with each other: consumption coefficients 1 1 1 at the powers 1, 2 and 3
    // give 1+1+1=3, 1+2+4=7 and 1+3+9=13, and the ranges 1 3 and 3 13 are the ends of these lists.
    QTest::newRow("P") << "infotexts.txt" << QStringList{"name=D9", "type=d", "echar=PX"}
                       << "echar driveType driveTypeOrig driveFlag: PX P P s\n\n"
                          "Fcmin Fcstart: 0.5 1e+06\n\n"
                          "Computed coefficients for interpolation of Consumption:\n       1 1 1 \n\n\n"
                          "Computed coefficients for interpolation of Power:\n"
                          "       1 1 1 \n       1 1 1 \n       1 1 1 \n\n\n"
                          "powMin powMax:\n       1 3 \nconsMin consMax:\n       3 13 \n"
                          "\npower values:\n1 2 3 \nconsumption values:\n3 7 13 \n\n"
                          "rpmMin rpmMax:\n       1 3 \ntemperature values:\n1 2 3 \n\n";
    // With an empty driveFlag the header line still ends in a blank, and that blank is part of the
    // expected text.
    QTest::newRow("M ends after the power block")
        << "infotexts.txt" << QStringList{"name=D8", "type=d", "echar=MX"}
        << "echar driveType driveTypeOrig driveFlag: MX M M \n\n"
           "Fcmin Fcstart: 0 0\n\n"
           "Computed coefficients for interpolation of Consumption:\n       1 1 1 \n\n\n"
           "Computed coefficients for interpolation of Power:\n       1 1 1 \n\n\n";
    // @CONS is a marker that infoTexts() fills from the record. The value lists are empty here,
    // which leaves only their blank lines.
    QTest::newRow("S flag a: one power line")
        << "infotexts.txt" << QStringList{"name=D7", "type=d", "echar=SA"}
        << "echar driveType driveTypeOrig driveFlag: SA S S a\n\n"
           "Fcmin Fcstart: 0 0\n\n"
           "Computed coefficients for interpolation of Consumption:\n       0 0 0 \n\n\n"
           "Computed coefficients for interpolation of Power:\n       0.5 0.2 1e-06 \n\n\n"
           "powMin powMax:\n       1000 20000 \nconsMin consMax:\n       @CONS \n\n\n"
           "rpmMin rpmMax:\n       0 0 \ntemperature values:\n\n\n";
    QTest::newRow("S flag b: the header alone")
        << "infotexts.txt" << QStringList{"name=D6", "type=d", "echar=SB"}
        << "echar driveType driveTypeOrig driveFlag: SB S S b\n\n"
           "Fcmin Fcstart: 0 0\n\n"
           "Computed coefficients for interpolation of Consumption:\n       0 0 0 \n\n\n"
           "Computed coefficients for interpolation of Power:\n\n\n"
           "powMin powMax:\n       1000 20000 \nconsMin consMax:\n       @CONS \n\n\n"
           "rpmMin rpmMax:\n       0 0 \ntemperature values:\n\n\n";
}

// The texts are split with empty parts kept, so a missing or extra blank line fails the comparison
// just as a wrong number does.
void TestCharactInfo::infoTexts()
{
    QFETCH(QString, file);
    QFETCH(QStringList, props);
    QFETCH(QString, expected);
    auto w = open(file, props);
    // The scanned consumption range of an S drive, as the record holds it.
    const TarvoCharactData *d = w->charactData();
    // Since the range is taken from the record, the S rows check that the text agrees with the
    // record, not which range the scan finds. Rows without the marker pass through unchanged.
    expected.replace(QStringLiteral("@CONS"), QStringLiteral("%1 %2").arg(d->consMin).arg(d->consMax));
    // Line by line, so that a difference is shown where it is.
    QCOMPARE(w->infoText().split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
}

void TestCharactInfo::turboMapText()
{
    // T1 has no comment lines after its header: the text starts with the
    // empty first block.  Its coefficients come from a realistic fit and are
    // checked for their layout only.
    auto w = open(recordRecipe("T1").file, recordRecipe("T1").props);
    const QString text = w->infoText();
    QVERIFY2(text.startsWith(QStringLiteral("\n\nrevmin revmax eff numOfRev numOfEff: 6000 9000 0.86 3 5\n\n"
                                            "Min and Max of Head and q: ")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\n\nnExp and nDummyEntries: ")));
    // Both tables must have exactly three lines, one blank between Head values and three between
    // Efficiency values. The closing $ ties the Efficiency table to the end of the text.
    const QRegularExpression head(QStringLiteral(
        "Computed coefficients for interpolation of Head:\n(       \\S+ \\S+ \\S+ \n){3}\n\n"
        "Computed coefficients for interpolation of Efficiency:\n(       \\S+   \\S+   \\S+ \n){3}\n\n$"));
    QVERIFY2(head.match(text).hasMatch(), qPrintable(text));
}

// The counts follow from the texts. K has its comment and three lines of values, which makes 4. P
// has six blocks of text and M four, and the comment label that is shown but not part of the text
// brings them to 7 and 5.
void TestCharactInfo::blocksOnTheTab_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("commentInText");
    QTest::newRow("T") << recordRecipe("T1").file << recordRecipe("T1").props << 6 << true;
    QTest::newRow("K") << "infotexts.txt" << QStringList{"name=C9", "type=c", "cchar=KBIG"} << 4 << true;
    QTest::newRow("P") << "infotexts.txt" << QStringList{"name=D9", "type=d", "echar=PX"} << 7 << false;
    QTest::newRow("M") << "infotexts.txt" << QStringList{"name=D8", "type=d", "echar=MX"} << 5 << false;
}

void TestCharactInfo::blocksOnTheTab()
{
    QFETCH(QString, file);
    QFETCH(QStringList, props);
    QFETCH(int, blocks);
    QFETCH(bool, commentInText);
    auto w = open(file, props);
    QWidget *tab = nullptr;
    for (int i = 0; i < w->count(); ++i)
        if (w->tabText(i) == QLatin1String("Info"))
            tab = w->widget(i);
    QVERIFY(tab);
    // The labels are joined in the order findChildren() returns them, so the test covers the order
    // of the blocks as well as their wording. Any further QLabel on the tab would break the count.
    const QList<QLabel *> labels = tab->findChildren<QLabel *>();
    QCOMPARE(labels.size(), blocks);
    // The text is the blocks, each with a blank line; a drive's comment
    // block is shown but left out.
    QString joined;
    for (int i = 0; i < labels.size(); ++i)
        if (i > 0 || commentInText)
            joined += labels[i]->text() + QStringLiteral("\n\n");
    QCOMPARE(joined, w->infoText());
    QToolButton *save = nullptr;
    for (QToolButton *b : tab->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("Save Info"))
            save = b;
    QVERIFY(save);
}

// The proposed name comes from the element's name with the bar replaced by two underscores, so a|b
// becomes a__b. The directory /out need not exist, because the default answer cancels the dialog.
void TestCharactInfo::saveOffersTheDefaultFile()
{
    auto w = open(QStringLiteral("infotexts.txt"), {"name=a|b", "type=d", "echar=PX"}, QStringLiteral("/out"));
    QList<TarvoDialogs::Request> requests;
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        requests << r;
        return TarvoDialogs::Answer();
    });
    w->save_info_triggered();
    // Checked first, since the lines below index the list and need one entry in it.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, TarvoDialogs::Request::SaveFile);
    QCOMPARE(requests[0].caption, QStringLiteral("Choose File"));
    QCOMPARE(requests[0].dir, QStringLiteral("/out/a__b.info.txt"));
    QCOMPARE(requests[0].filter, QStringLiteral("TXT (*.txt);;All Files (*)"));
}

void TestCharactInfo::saveWritesLatin1WithOneLineEnd()
{
    QTemporaryDir dir;
    auto w = open(QStringLiteral("infotexts.txt"), {"name=C9", "type=c", "cchar=KBIG"});
    const QString name = dir.filePath(QStringLiteral("k.info.txt"));
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &) {
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = name;
        return a;
    });
    // Called by name, which succeeds only if save_info_triggered is known to the meta-object
    // system; a plain member function would make invokeMethod return false.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "save_info_triggered"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // In Latin-1 the umlaut is the single byte e4 and the euro sign turns into a question mark.
    // The hex escape ends before the s, which is not a hex digit.
    QVERIFY(content.startsWith("! K\xe4se ? booster\n\n\nrevmin revmax: 300 1e+06"));
    QCOMPARE(content, w->infoText().toLatin1() + '\n');
}

// The file is the one chosen, whatever its name holds; only the text is
// Latin-1.
void TestCharactInfo::nameOutsideLatin1()
{
    QTemporaryDir dir;
    auto w = open(QStringLiteral("infotexts.txt"), {"name=D9", "type=d", "echar=PX"});
    // The first two special letters exist in Latin-1, the euro sign does not. A name sent through
    // the same conversion as the text would come out with a question mark and miss the comparison
    // below.
    const QString fileName = QString::fromUtf8("Gr\u00fc\u00dfe \u20ac.info.txt");
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &) {
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = dir.filePath(fileName);
        return a;
    });
    LogCapture log;
    w->save_info_triggered();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});
    QCOMPARE(readFile(dir.filePath(fileName)), w->infoText().toLatin1() + '\n');
    QCOMPARE(log.findings(), QStringList());
}

void TestCharactInfo::cancelWritesNothing()
{
    QTemporaryDir dir;
    // The output directory is the temporary one, so a file written under the default name in spite
    // of the cancel would show up in the listing.
    auto w = open(QStringLiteral("infotexts.txt"), {"name=D9", "type=d", "echar=PX"}, dir.path());
    TarvoDialogs::ChooserGuard guard([](const TarvoDialogs::Request &) { return TarvoDialogs::Answer(); });
    LogCapture log;
    w->save_info_triggered();
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(log.findings(), QStringList());
}

void TestCharactInfo::unwritablePathWarns()
{
    auto w = open(QStringLiteral("infotexts.txt"), {"name=D9", "type=d", "echar=PX"});
    TarvoDialogs::ChooserGuard guard([](const TarvoDialogs::Request &) {
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.fileName = QStringLiteral("/nonexistent/dir/x.info.txt");
        return a;
    });
    LogCapture log;
    w->save_info_triggered();
    // The reason as the system gives it.
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"\"Could not write /nonexistent/dir/x.info.txt: No such file or directory\""});
}

// Creates the QApplication that the widgets need. The moc file has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCharactInfo)
#include "tst_charactinfo.moc"
