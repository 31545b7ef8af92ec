// The main window as the start-up builds it, before any workspace is opened:
// its form, status bar, settings, View menu and inert search shortcut, the
// rule of the command line (the application gets two file arguments: only the
// first is opened), the Open dialog's start location, the About box, and
// File > Exit watched from outside.

#include "app/aboutinfo.h"
#include "app/tarvoviewer.h"

#include "logcapture.h"
#include "services/startup.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "testfiles.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// main() holds both paths a second time as writable arrays for argv. The two spellings must stay
// equal, because commandLineOpensOnlyTheFirstFile() looks for these constants in what the window
// logged about the arguments from main().
const char kFirstFile[] = "/data/ws/case/first.geom";
const char kSecondFile[] = "/data/ws/case/second.geom";
// Written to user/stylesheet.qss and later compared with the whole sheet of the application, so
// the line end at its close counts too.
const QByteArray kStyleSheet = "QStatusBar { color: #123456; }\n";

} // namespace

// All slots but the few that need no window share one window, built in initTestCase(). QtTest runs
// the slots in the order they are declared, so a slot that opens a workspace or leaves a dock
// behind would break the ones after it that expect the untouched window. What can be seen only
// during construction is recorded in the members and judged later by slots of its own.
class tst_tarvoviewer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Null until the constructor has returned, so code that runs during construction cannot reach
    // the window through it.
    std::unique_ptr<TarvoViewer> m_window;
    QStringList m_constructionOpenings; // "opening file" lines of the construction
    // Collected while the window is built and judged in constructionWired(), so a warning fails
    // that slot and not the whole set-up.
    QStringList m_wiringWarnings;

    // What the window looked like when it began to read the general settings.
    struct AtSettings
    {
        // Counts the readings. The other fields are overwritten at each one, so they describe the
        // first reading just when this is 1, which constructionOrder() checks first.
        int reads = 0;
        bool windowVisible = false;
        QString statusMessage;
        bool unitsEmpty = false;
    } m_atSettings;

private slots:
    // Prepares the home folder, then builds the window under observation. The order matters: the
    // files and TARVOHOME must be there before the constructor reads them, and the listeners must
    // be in place before it logs. If a check fails here, QtTest runs none of the test slots.
    void initTestCase()
    {
        // The program's directory with its user folder, fixed before anything
        // asks for the home directory.
        QVERIFY(m_home.isValid());
        // The style sheet and the settings file below both go into this folder.
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("user")));
        QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/stylesheet.qss"), kStyleSheet));
        // "window test key" exists to prove that this file was read. "pixtest delay" is left out,
        // so settingsAndUnitsLoaded() can tell the built-in value from that of the embedded file.
        QVERIFY(writeFile(m_home.path() + QStringLiteral("/user/generalsettings.csv"),
                          "# window test settings\n"
                          "use comma;general;bool;0;1;\n"
                          "window test key;user keys;string;hello;;\n"));
        // The variable stays set for the rest of the process, and a child started with a copy of
        // the system environment gets it too.
        qputenv("TARVOHOME", QFile::encodeName(m_home.path()));

        // The counterpart of the later check for "[bar]": with no unit known here, the one found
        // afterwards must have been loaded while the window was built.
        QVERIFY(defaultUnit(QStringLiteral("pset")).isEmpty());
        // The functor has no receiver object, so it runs directly inside the emitting call. That
        // is what lets it see the window halfway through its constructor; a queued call would come
        // too late and find the finished state.
        const QMetaObject::Connection watch = QObject::connect(
            TarvoMsg::logger(), &TarvoMsg::TarvoLogger::msgConsole, [this](const QString &line) {
                // The reading is recognised by this wording of the log line. If the message is
                // reworded, reads stays 0 and constructionOrder() fails.
                if (!line.contains(QStringLiteral("Trying to (re)load general settings file")))
                    return;
                ++m_atSettings.reads;
                const QWidgetList tops = QApplication::topLevelWidgets();
                // m_window is still null at this moment, so the window is looked up among the
                // top-level widgets. The cast already works, because the base classes are complete
                // and the object answers as a TarvoViewer.
                for (QWidget *w : tops) {
                    if (auto *viewer = qobject_cast<TarvoViewer *>(w)) {
                        m_atSettings.windowVisible = viewer->isVisible();
                        m_atSettings.statusMessage = viewer->statusBar()->currentMessage();
                    }
                }
                m_atSettings.unitsEmpty = defaultUnits().empty();
            });
        // Both observers are created before the window, since what they are to report happens
        // inside its constructor. Their findings are copied into members because the observers end
        // with this function.
        WiringCheck check;
        LogCapture log;
        m_window = std::make_unique<TarvoViewer>();
        m_constructionOpenings = log.texts(QtDebugMsg, QStringLiteral("opening file"));
        m_wiringWarnings = check.warnings();
        // Without this, a later reading of the settings would raise reads and overwrite the state
        // kept from the construction.
        QObject::disconnect(watch);
    }

    // Destroys the window while the QApplication of main() and the temporary home folder still
    // exist; widgets must not outlive the application object.
    void cleanupTestCase() { m_window.reset(); }

    // The window is on screen with its status before the slower steps; the
    // settings are read once, before the unit tables are filled.
    void constructionOrder()
    {
        // Checked before the other fields: with 0 readings they would hold just their defaults,
        // and with 2 they would describe the second one.
        QCOMPARE(m_atSettings.reads, 1);
        QVERIFY(m_atSettings.windowVisible);
        QCOMPARE(m_atSettings.statusMessage, QStringLiteral("No Workspace loaded"));
        QVERIFY(m_atSettings.unitsEmpty);
    }

    // Leaves out the status message, which has changed since the settings were read: the command
    // line was handled later in the construction and put its own text there.
    void windowIsShownWithItsStatus()
    {
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarvo Reader"));
        QCOMPARE(m_window->size(), QSize(1200, 900));
        QVERIFY(!m_window->windowIcon().isNull());
        QVERIFY(m_window->acceptDrops());

        // The search goes through all levels below the status bar. aboutBox() relies on the same
        // count of one when it clicks the first button found.
        const QList<QToolButton *> buttons = m_window->statusBar()->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 1);
        QToolButton *about = buttons.first();
        QVERIFY(about->isVisible());
        QCOMPARE(about->text(), QStringLiteral("Get TARVO-G !"));
        QCOMPARE(about->toolTip(), QStringLiteral("Get Tarvo-G"));
        QCOMPARE(about->toolButtonStyle(), Qt::ToolButtonTextOnly);
        // Button and Info menu share one action object, so a click on the button triggers the same
        // action as the menu entry.
        QCOMPARE(about->defaultAction(), m_window->findChild<QAction *>(QStringLiteral("actionAboutTarvo")));
        QCOMPARE(about->minimumSize(), QSize(100, 18));
        QCOMPARE(about->styleSheet(), QStringLiteral("background: lightGreen; font: bold;"));
    }

    void formIsInPlace()
    {
        QStringList menus;
        const QList<QAction *> barActions = m_window->menuBar()->actions();
        for (QAction *a : barActions)
            menus << a->text();
        // Compares order and exact spelling; a mnemonic such as "&File" would not match, since
        // text() returns the ampersand as well.
        QCOMPARE(menus, (QStringList{"File", "View", "Info"}));
        auto *hint = m_window->findChild<QLabel *>(QStringLiteral("initLabel"));
        QVERIFY(hint);
        // This object name marks the form's own central widget. commandLineOpensOnlyTheFirstFile()
        // checks it again to show that the failed opening put nothing in its place.
        QCOMPARE(m_window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
        QVERIFY(hint->text().contains(QStringLiteral("Ctrl+O")));
        QVERIFY(hint->text().contains(QStringLiteral("to open a Geom or Scen file")));
        auto *search = m_window->findChild<QAction *>(QStringLiteral("actionSearchElements"));
        QVERIFY(search);
        // The action belongs to the window itself, which is what makes its shortcut work although
        // no menu lists it.
        QVERIFY(m_window->actions().contains(search));
        QCOMPARE(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    }

    // The form's actions, with their embedded icons found.
    void formActions_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip"); // empty: the text serves as tool tip
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("hasIcon");

        QTest::newRow("search") << "actionSearchElements" << "SearchElements" << "" << "Ctrl+F" << true;
        QTest::newRow("metadata") << "actionMetadataTable" << "Metadata Table" << "" << "" << false;
        QTest::newRow("about") << "actionAboutTarvo" << "Get TARVO-G !" << "Get Tarvo-G" << "" << true;
        QTest::newRow("open") << "actionOpen" << "Open Geom or Scen" << "Open Geom or Scen File"
                              << "Ctrl+O" << true;
        QTest::newRow("exit") << "actionExit" << "Exit" << "" << "" << true;
        QTest::newRow("element table") << "actionElement_Table" << "Element Table" << "" << "" << false;
    }

    // Looks each action up by object name, so renaming one in the form fails its row at the null
    // check before the pointer is used.
    void formActions()
    {
        QFETCH(QString, object);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, shortcut);
        QFETCH(bool, hasIcon);

        auto *action = m_window->findChild<QAction *>(object);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // An empty column skips this comparison, so the tool tips of those rows are not examined.
        if (!toolTip.isEmpty())
            QCOMPARE(action->toolTip(), toolTip);
        // An empty string makes an empty key sequence, so rows without a shortcut also require
        // that the action has none.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(!action->icon().isNull(), hasIcon);
        // An icon made from a file name is not null even when the file cannot be loaded. Asking
        // for a 16 x 16 pixmap shows whether there is really a picture behind it.
        if (hasIcon)
            QVERIFY(!action->icon().pixmap(QSize(16, 16)).isNull());
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("actions"); // "-" for a separator

        QTest::newRow("File") << "menuFile" << QStringList{"actionOpen", "actionExit"};
        // Empty because the entries are put in when the menu is about to show;
        // viewMenuEmptyBeforeOpening() covers that moment.
        QTest::newRow("View") << "menuView" << QStringList{};
        QTest::newRow("Info") << "menuInfo"
                              << QStringList{"actionElement_Table", "actionMetadataTable", "-",
                                             "actionAboutTarvo"};
    }

    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, actions);
        auto *m = m_window->findChild<QMenu *>(menu);
        QVERIFY(m);
        QStringList names;
        const QList<QAction *> inMenu = m->actions();
        for (QAction *a : inMenu)
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // Compares the complete list in order, so an added, missing or moved entry fails. The Info
        // menu, for instance, must give two names, "-" and one more name.
        QCOMPARE(names, actions);
    }

    void styleAndStyleSheetApplied()
    {
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kStyleSheet));
        if (QStyleFactory::keys().contains(QStringLiteral("Fusion"))) {
            // The style sheet wraps the style; without it the base shows.
            qApp->setStyleSheet(QString());
            // The name is read while the sheet is off, and the sheet is put back before the
            // comparison. QCOMPARE leaves the function on failure, so comparing first could leave
            // the application without its sheet for the slots that follow. Lower case makes the
            // comparison independent of how the style spells its name.
            const QString base = QApplication::style()->objectName().toLower();
            qApp->setStyleSheet(QString::fromUtf8(kStyleSheet));
            QCOMPARE(base, QStringLiteral("fusion"));
        }
    }

    void settingsAndUnitsLoaded()
    {
        // Built-in settings, then the user file over them.
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("use comma")), QStringLiteral("0"));
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("window test key")), QStringLiteral("hello"));
        // The user file replaces the embedded one (which says 20): built-in value.
        QCOMPARE(tarvoGeneralProps::get(QStringLiteral("pixtest delay")), QStringLiteral("100"));
        // Default and convention units are separate lookups, so one property is tried in each.
        QCOMPARE(defaultUnit(QStringLiteral("pset")), QStringLiteral("[bar]"));
        QCOMPARE(conventionUnit(QStringLiteral("tset")), QStringLiteral("[C]"));
        // The exact size of the table: adding or removing a default unit means changing this
        // number as well.
        QCOMPARE(int(defaultUnits().size()), 140);
    }

    void commandLineOpensOnlyTheFirstFile()
    {
        QCOMPARE(m_constructionOpenings.size(), 1);
        // The path is searched together with its quotes, so a longer name that merely contains it
        // does not count.
        QVERIFY2(m_constructionOpenings.first().contains(QStringLiteral("\"%1\"").arg(QLatin1String(kFirstFile))),
                 qPrintable(m_constructionOpenings.first()));
        QVERIFY(m_constructionOpenings.filter(QLatin1String(kSecondFile)).isEmpty());
        // The file gives no case: the window stays as it was.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarvo Reader"));
        QCOMPARE(m_window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
        // The case must still be the empty one, so the failed opening left no half-set workspace
        // behind.
        QCOMPARE(m_window->workspace.currentCase, TarvoWorkspace::emptyCase());
    }

    void commandLineRule_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("opened");
        QTest::newRow("program only") << QStringList{"TarvoViewer"} << "";
        QTest::newRow("one file") << QStringList{"TarvoViewer", "a.scen"} << "a.scen";
        QTest::newRow("three files") << QStringList{"TarvoViewer", "a.scen", "b.geom", "c.qss"} << "a.scen";
        // There is not even a program name here, so the rule must not assume that the list has a
        // first element.
        QTest::newRow("empty list") << QStringList() << "";
    }

    void commandLineRule()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        // The function gets the list as an argument, so the rule can be tried without starting the
        // application again for each row.
        QCOMPARE(TarvoViewer::commandLineFile(arguments), opened);
    }

    // The form's slots all found their objects.
    void constructionWired() { QVERIFY2(m_wiringWarnings.isEmpty(), qPrintable(m_wiringWarnings.join('\n'))); }

    // Before any workspace: no dock, no central plot, and Ctrl+F, reachable
    // only through the window itself, does nothing.
    void searchShortcutInertBeforeOpening()
    {
        auto *search = m_window->findChild<QAction *>(QStringLiteral("actionSearchElements"));
        QVERIFY(search);
        const QList<QMenu *> menus = m_window->findChildren<QMenu *>();
        QVERIFY(!menus.isEmpty());
        for (QMenu *m : menus)
            QVERIFY2(!m->actions().contains(search), qPrintable(m->objectName()));
        QVERIFY(m_window->actions().contains(search));
        QCOMPARE(search->shortcutContext(), Qt::WindowShortcut);

        // Taken before the key press, so a search dialog opened as a window of its own would show
        // up as a larger count at the end.
        const QWidgetList topsBefore = QApplication::topLevelWidgets();
        LogCapture log;
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        // Fires the action directly as well, so the result does not hang on whether the simulated
        // key press reaches the shortcut.
        search->trigger();
        // Lets events that were posted by the action run before the checks, so a delayed effect is
        // noticed too.
        QCoreApplication::processEvents();
        QCOMPARE(log.count(), 0);
        QVERIFY(m_window->dockList.isEmpty());
        QVERIFY(m_window->findChildren<QDockWidget *>().isEmpty());
        QCOMPARE(QApplication::topLevelWidgets().size(), topsBefore.size());
    }

    // The View menu shows the window's popup menu when it opens: nothing yet.
    void viewMenuEmptyBeforeOpening()
    {
        auto *view = m_window->findChild<QMenu *>(QStringLiteral("menuView"));
        QVERIFY(view);
        // Sends the signal that a real opening would send, without putting a popup on screen. The
        // second round shows that opening the menu again does not pile up entries.
        emit view->aboutToShow();
        QVERIFY(view->actions().isEmpty());
        emit view->aboutToShow();
        QVERIFY(view->actions().isEmpty());
    }

    void openStartLocation_data()
    {
        QTest::addColumn<bool>("withScenario");
        QTest::addColumn<bool>("withExampleDir");
        QTest::addColumn<QString>("expected"); // relative to the application directory
        // The rows go down a chain of fallbacks: the scenario file if it exists, else the example
        // folder, else the application directory itself.
        QTest::newRow("example scenario") << true << true << "/example/DE_H2/S5/S5.scen.jsn";
        QTest::newRow("example folder") << false << true << "/example";
        QTest::newRow("application directory") << false << false << "";
    }

    void openStartLocation()
    {
        QFETCH(bool, withScenario);
        QFETCH(bool, withExampleDir);
        QFETCH(QString, expected);
        QTemporaryDir app;
        QVERIFY(app.isValid());
        if (withExampleDir)
            QVERIFY(QDir(app.path()).mkpath(QStringLiteral("example/DE_H2/S5")));
        if (withScenario)
            QVERIFY(writeFile(app.path() + QStringLiteral("/example/DE_H2/S5/S5.scen.jsn"), "{}\n"));
        // In the "example folder" row the folder example/DE_H2/S5 exists without its file, and the
        // answer must still be the top "example" folder, not the deepest one found. An empty
        // expected text stands for the application directory unchanged.
        QCOMPARE(TarvoViewer::openStartLocation(app.path()), app.path() + expected);
    }

    void aboutTexts_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("detailed");

        // The commit of 40 characters set in aboutTexts() is cut to its first ten, 0123456789, and
        // the day is written without a leading zero: 5 March gives "Mar 5".
        const QString common = QStringLiteral("Build on Mar 5 2024 07:08:09\nFrom revision 0123456789");
        const QString tail = QStringLiteral("\nGit refspec: refs/heads/main\nGit local changes: CLEAN\n(64bit Qt5)");
        // The tag line stands between revision and refspec. With an empty tag the whole line
        // disappears, leaving no blank line behind.
        QTest::newRow("with tag") << "4.8.6" << common + "\nGit tag: 4.8.6" + tail;
        QTest::newRow("without tag") << "" << common + tail;
    }

    void aboutTexts()
    {
        QFETCH(QString, tag);
        QFETCH(QString, detailed);
        // Filled by hand, so the expected texts do not change with the build. The version numbers
        // all differ, so two values swapped in the text would be noticed.
        AboutInfo info;
        info.version = QStringLiteral("9.9.9");
        info.qtBuilt = QStringLiteral("5.1.2");
        info.qtRuntime = QStringLiteral("5.3.4");
        info.muParser = QStringLiteral("4.0.8 (test)");
        info.qwt = QStringLiteral("6.1.9");
        info.buildTime = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
        info.commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        info.versionTag = tag;
        info.ref = QStringLiteral("refs/heads/main");
        info.state = QStringLiteral("CLEAN");
        info.flags = QStringLiteral("(64bit Qt5)");

        QCOMPARE(aboutDetailedText(info), detailed);
        const QString text = aboutText(info);
        QVERIFY2(text.startsWith(QStringLiteral("<b>TARVO Reader 9.9.9</b><br>"
                                                "Built with Qt 5.1.2 (runtime: Qt 5.3.4)<br>"
                                                "muParserX 4.0.8 (test)<br>"
                                                "Qwt 6.1.9<br><br><br>")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("TARVO-G")));
        // The Git details belong to the detailed text alone, whether or not there is a tag.
        QVERIFY(!text.contains(QStringLiteral("Git tag")));
    }

    // The build's own record: versions of the libraries it was built with.
    void aboutInfoOfTheBuild()
    {
        const AboutInfo info = AboutInfo::fromBuild();
        QCOMPARE(info.version, versionString());
        // QT_VERSION_STR is fixed when this test is compiled, while qVersion() asks the library
        // loaded at run time. The two may differ, so each is compared with its own field.
        QCOMPARE(info.qtBuilt, QStringLiteral(QT_VERSION_STR));
        QCOMPARE(info.qtRuntime, QString::fromLatin1(qVersion()));
        QVERIFY(info.muParser.startsWith(QStringLiteral("4.")));
        // Pins the exact Qwt release, so building with another one needs a change here; for
        // muParserX just the major version is fixed.
        QCOMPARE(info.qwt, QStringLiteral("6.1.4"));
        QCOMPARE(info.commit, commitId());
        QCOMPARE(info.versionTag, versionText());
        QCOMPARE(info.buildTime, buildTime());
    }

    // The Info menu's entry and the status-bar button show one box each; a
    // closed box is deleted.
    void aboutBox_data()
    {
        QTest::addColumn<bool>("fromButton");
        QTest::newRow("Info menu") << false;
        QTest::newRow("status bar button") << true;
    }

    // Replaces the window's aboutRunner by one that shows the box, notes its contents and closes
    // it at once, so no user is needed. The runner holds references to the local variables here,
    // so the previous one has to be back in place before they go out of scope.
    void aboutBox()
    {
        QFETCH(bool, fromButton);
        // QPointer turns null when its box is deleted, which is how the end of the slot sees the
        // deletion without touching a dead object.
        QList<QPointer<QMessageBox>> shown;
        QString title, text, detailed;
        QSize iconSize;
        bool modal = false;
        QMessageBox::StandardButtons buttons;
        const auto previous = m_window->aboutRunner;
        m_window->aboutRunner = [&](QMessageBox *box) {
            shown << box;
            title = box->windowTitle();
            text = box->text();
            detailed = box->detailedText();
            iconSize = box->iconPixmap().size();
            buttons = box->standardButtons();
            // open() returns at once, unlike exec(), so the lines below can go on. It also makes
            // the dialog modal, so isModal() is read after it and before the click that closes the
            // box.
            box->open();
            modal = box->isModal();
            box->button(QMessageBox::Close)->click();
        };
        if (fromButton) {
            const QList<QToolButton *> found = m_window->statusBar()->findChildren<QToolButton *>();
            QCOMPARE(found.size(), 1);
            found.first()->click();
        } else {
            m_window->findChild<QAction *>(QStringLiteral("actionAboutTarvo"))->trigger();
        }
        m_window->aboutRunner = previous;

        // Shows that the trigger reached the runner, and did so once; only then do the noted
        // values and shown.first() mean anything.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(title, QStringLiteral("About TARVO"));
        QCOMPARE(text, aboutText(AboutInfo::fromBuild()));
        QCOMPARE(detailed, aboutDetailedText(AboutInfo::fromBuild()));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        QVERIFY(modal);
        QVERIFY(!iconSize.isEmpty());
        QVERIFY(iconSize.width() <= 128 && iconSize.height() <= 192);
        // Together with the line before: the picture fits into 128 x 192 and touches at least one
        // limit, as scaling with a kept aspect ratio gives. A square one would end as 128 x 128.
        QVERIFY(iconSize.width() == 128 || iconSize.height() == 192);
        // The deletion may wait for the event loop, so this keeps processing events until the
        // pointer is null or the time limit of the macro is reached.
        QTRY_VERIFY(shown.first().isNull());
    }

    // Exit ends the process at once with status 0: what was logged last is
    // in the log, and no destructor ran.
    void exitEndsAtOnce()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables point into the temporary folder, so the child's log lands there, apart
        // from the user's own, and starts out empty.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(EXITDRIVER_PATH), QStringList());
        // False if the program could not be started or is still running after two minutes, so a
        // hanging exit fails here.
        QVERIFY(p.waitForFinished(120000));
        // Checked before the exit code, which has a meaning only if the process did not crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // Qt names the per-user data directory after the executable.
        const QString log = QString::fromUtf8(
            readFile(home.path() + QStringLiteral("/exitdriver/TarvoViewer.log")));
        QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // Fails in two cases: if the line was lost because the log was not written out before the
        // end, and if anything was logged after it.
        QCOMPARE(lines.last(), QStringLiteral("exit driver: the last line before Exit"));
        QVERIFY(!log.contains(QStringLiteral("~NetVisControl")));
    }
};

// Keeps two command lines apart: the window sees the program with two files, while QtTest gets the
// untouched argc and argv. Otherwise QtTest would take the file names for its own arguments, or
// the window would try to open an option of the test.
int main(int argc, char *argv[])
{
    // The application's own command line: program, then two files.
    std::vector<char *> appArgv(argv, argv + argc);
    // Writable arrays, because argv holds pointers to char that are not const; static, so they
    // last as long as the application that keeps the pointers.
    static char first[] = "/data/ws/case/first.geom";
    static char second[] = "/data/ws/case/second.geom";
    // Placed right after the program name, so arguments given to the test move to index 3 and
    // beyond and cannot become the first file.
    appArgv.insert(appArgv.begin() + 1, {first, second});
    // An argv ends with a null pointer that argc does not count. With argc = 1 the vector holds
    // four entries and appArgc is 3.
    appArgv.push_back(nullptr);
    int appArgc = argc + 2;
    // QApplication takes the count by reference and may remove options it knows from the list, so
    // both variables must outlive it. They are declared before it and therefore destroyed after
    // it.
    QApplication app(appArgc, appArgv.data());
    tst_tarvoviewer tc;
    // QtTest parses the arguments that ctest gave.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tarvoviewer.moc"
