/*
 * Tests a dock that shows the name of one element or sub-network, the text, font and colours of
 * its plot label, and its violated bounds. For each test, init builds a new plot, item registry,
 * main window and dock and empties the record map. A test then fills the registry or the records,
 * calls showEleLabel or showSubLabel and reads the dock's labels back by object name. Nodes and
 * text boxes get their label through the registry, an element of type SUB through the record map.
 * The dock is given pointers to both, so cleanup destroys the window, and the dock with it, before
 * them.
 */
#include <QtTest>

#include "docks/tarvoeleinfowidget.h"
#include "elementfixtures.h"
#include "model/element.h"
#include "model/netmetadata.h"
#include "plot/plotitems.h"
#include "plot/subnetupdate.h"
#include "wiringcheck.h"

#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_text.h>

#include <memory>

// The element information dock over a small plot-item registry and a map of
// sub-network records: names, labels taken over with font and colours, the
// font of text-box symbols, the bounds one per line, sub-networks.

namespace {

// Builds the label a plot marker carries. With the default brush, whose style is NoBrush, no
// background is set at all, which is the case the second half of labelTakenOver needs.
QwtText plotLabel(const QString &text, const QFont &font, const QColor &color,
                  const QBrush &background = QBrush())
{
    QwtText label(text, QwtText::RichText);
    label.setFont(font);
    label.setColor(color);
    if (background.style() != Qt::NoBrush)
        label.setBackgroundBrush(background);
    return label;
}

QFont pointFont(int points)
{
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(points);
    return font;
}

} // namespace

class tst_tarvoeleinfowidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void names();
    void bounds_data();
    void bounds();
    void namesWithMarkup();
    void boundsShownAsWritten();
    void labelTakenOver();
    void noLabelGivesDefaultPalette();
    void boxSymbolFont_data();
    void boxSymbolFont();
    void subElement();
    void subnetRecord_data();
    void subnetRecord();
    void nullArguments();

private:
    // Gives null for an unknown object name, and text() below uses the result directly, so the
    // names passed must exist in the form.
    QLabel *label(const char *name) const { return dock->findChild<QLabel *>(QLatin1String(name)); }
    QString text(const char *name) const { return label(name)->text(); }

    WiringCheck *check = nullptr;
    std::unique_ptr<QwtPlot> plot;
    std::unique_ptr<PlotItems> items;
    // The dock holds the address of this map, so it is emptied between tests and not replaced.
    TarvoEleInfoWidget::SubnetRecords records;
    // Owned here because the records hold only a plain pointer to it; it has to outlive their use.
    std::unique_ptr<QwtPlotMarker> recordMarker;
    std::unique_ptr<QMainWindow> window;
    TarvoEleInfoWidget *dock = nullptr; // owned by the window
};

void tst_tarvoeleinfowidget::initTestCase()
{
    // Builds the catalogue once, before the first init and so outside the span of its wiring
    // check.
    NetMetaData::instance();
}

void tst_tarvoeleinfowidget::init()
{
    check = new WiringCheck;
    plot.reset(new QwtPlot);
    items.reset(new PlotItems(plot.get()));
    records.clear();
    window.reset(new QMainWindow);
    // The window is the parent and deletes the dock; the test must not delete it.
    dock = new TarvoEleInfoWidget(items.get(), &records, window.get());
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    window->show();
}

void tst_tarvoeleinfowidget::cleanup()
{
    // Destroys the dock while the registry and the records it points to still exist.
    window.reset();
    dock = nullptr;
    // The records go before the marker they may point to.
    records.clear();
    recordMarker.reset();
    // The registry was built on the plot, so it goes first.
    items.reset();
    plot.reset();
    QVERIFY_WIRED(*check);
    delete check;
    check = nullptr;
}

void tst_tarvoeleinfowidget::form()
{
    QCOMPARE(dock->objectName(), QStringLiteral("TarvoEleInfoWidget"));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Element Information"));
    QCOMPARE(dock->minimumSize(), QSize(109, 135));
    QCOMPARE(dock->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(dock->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QVERIFY(dock->acceptDrops());
    QVERIFY(!dock->isFloating());
    QCOMPARE(dock->accessibleName(), QStringLiteral("Element information"));
    QCOMPARE(dock->accessibleDescription(), QStringLiteral("Element information"));
    QCOMPARE(dock->whatsThis(), QStringLiteral("Element information"));

    // isHidden reports that the label itself was hidden explicitly, which holds whether or not its
    // parents are visible.
    QVERIFY(label("label_infoMarked")->isHidden());
    QCOMPARE(text("label_infoMarked"), QStringLiteral("Currently marked element / subnet:"));
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   No element marked!   "));
    QCOMPARE(text("currentSubnetLabel"), QStringLiteral("   No subnet marked!   "));
    QCOMPARE(text("label_infoLabelContents"), QStringLiteral("Label contents:"));
    QCOMPARE(text("label_eleLabel"), QStringLiteral("(Element Label shown here)"));
    QCOMPARE(text("label_CB_info"), QStringLiteral("(Violated bounds shown here)"));
    for (const char *name : {"currentElementLabel", "currentSubnetLabel"})
        QCOMPARE(label(name)->styleSheet(), QStringLiteral("background-color: rgb(255, 255, 255);"));
    for (const char *name : {"currentElementLabel", "currentSubnetLabel", "label_eleLabel", "label_CB_info"})
        QCOMPARE(label(name)->textInteractionFlags(),
                 Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
}

void tst_tarvoeleinfowidget::names()
{
    const element node = makeElement({{"name", "N1"}, {"type", "n"}});
    dock->showEleLabel(&node);
    // The three blanks on either side and the markup belong to the label's text and are compared
    // with it.
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   <b>Element: N1</b>   "));
    QCOMPARE(text("currentSubnetLabel"), QStringLiteral("   <b>Subnet: </b>   "));

    SubnetRecord record;
    record.name = QStringLiteral("CS2");
    dock->showSubLabel(&record);
    // Showing a sub-network empties the element's name, just as showing an element empties the
    // sub-network's name above.
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   <b>Element: </b>   "));
    QCOMPARE(text("currentSubnetLabel"), QStringLiteral("   <b>Subnet: CS2</b>   "));
}

void tst_tarvoeleinfowidget::bounds_data()
{
    QTest::addColumn<QString>("cbInfo"); // "-" for none
    QTest::addColumn<QString>("shown");
    // The closing semicolon adds no empty third line.
    QTest::newRow("two in parentheses") << "(a;b;)" << "a\nb";
    QTest::newRow("two without parentheses") << "a;b" << "a\nb";
    QTest::newRow("one with comparison") << "(p < pmin;)" << "p < pmin";
    // Blanks next to the parentheses are dropped, but the one after the inner semicolon stays: the
    // second line is " q>qmax" with a leading blank.
    QTest::newRow("blanks inside the parentheses") << "( p<pmin; q>qmax; )" << "p<pmin\n q>qmax";
    QTest::newRow("empty") << "" << "";
    // Leaves the attribute out, unlike the row before, which sets it to an empty string; both show
    // nothing.
    QTest::newRow("missing") << "-" << "";
}

void tst_tarvoeleinfowidget::bounds()
{
    QFETCH(QString, cbInfo);
    QFETCH(QString, shown);
    element node = makeElement({{"name", "N1"}, {"type", "n"}});
    if (cbInfo != QLatin1String("-"))
        node[QStringLiteral("CB_info")] = cbInfo;
    dock->showEleLabel(&node);
    QCOMPARE(text("label_CB_info"), shown);
}

// The bounds are plain text: one line per bound, a "<" shown as written.
// Names from the network's files are text inside the labels' markup.
void tst_tarvoeleinfowidget::namesWithMarkup()
{
    const element node = makeElement({{"name", "<img src='/x/pic'>"}, {"type", "n"}});
    dock->showEleLabel(&node);
    // The angle brackets become entities, so the name appears as text and no image is inserted;
    // the single quotes stay as they are.
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   <b>Element: &lt;img src='/x/pic'&gt;</b>   "));
    SubnetRecord record;
    record.name = QStringLiteral("S&<b>");
    dock->showSubLabel(&record);
    QCOMPARE(text("currentSubnetLabel"), QStringLiteral("   <b>Subnet: S&amp;&lt;b&gt;</b>   "));
    // The entities above read as plain characters only if the label interprets its text as rich
    // text.
    QCOMPARE(label("currentSubnetLabel")->textFormat(), Qt::RichText);
}

void tst_tarvoeleinfowidget::boundsShownAsWritten()
{
    QLabel *bounds = label("label_CB_info");
    QCOMPARE(bounds->textFormat(), Qt::PlainText);
    const element one = makeElement({{"name", "N1"}, {"type", "n"}, {"CB_info", "(p<pmin;)"}});
    dock->showEleLabel(&one);
    // Measured now, because the same label gets a new text and a new size hint below.
    const int oneLine = bounds->sizeHint().height();
    // If "<pmin" were taken for the start of a tag, the text would be cut and the label narrower
    // than the full string.
    QVERIFY(bounds->sizeHint().width() >= bounds->fontMetrics().horizontalAdvance(QStringLiteral("p<pmin")));
    const element two = makeElement({{"name", "N1"}, {"type", "n"}, {"CB_info", "(p<pmin;q<qmin;)"}});
    dock->showEleLabel(&two);
    // A second bound has to add about one line of height; one pixel is allowed for rounding.
    QVERIFY(bounds->sizeHint().height() >= oneLine + bounds->fontMetrics().lineSpacing() - 1);
}

void tst_tarvoeleinfowidget::labelTakenOver()
{
    const QFont font = pointFont(13);
    items->labelMarker(QStringLiteral("N1"))
        ->setLabel(plotLabel(QStringLiteral("<b>N1</b><br />p 68 [bar]"), font, Qt::red, QBrush(Qt::yellow)));
    // Written in lower case while the marker is registered as "N1": the label has to be found in
    // another letter case.
    const element node = makeElement({{"name", "n1"}, {"type", "n"}});
    dock->showEleLabel(&node);
    QLabel *shown = label("label_eleLabel");
    QCOMPARE(shown->text(), QStringLiteral("<b>N1</b><br />p 68 [bar]"));
    QCOMPARE(shown->font().pointSize(), 13);
    // A widget paints its own background role only with this flag set; without it the yellow would
    // be in the palette but not on the screen.
    QVERIFY(shown->autoFillBackground());
    // A colour set for one group alone would disappear as soon as the window lost the focus or the
    // label was disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(shown->palette().color(group, shown->foregroundRole()), QColor(Qt::red));
        QCOMPARE(shown->palette().color(group, shown->backgroundRole()), QColor(Qt::yellow));
    }

    // Without background brush the background stays the palette's default.
    items->labelMarker(QStringLiteral("N1"))->setLabel(plotLabel(QStringLiteral("N1"), font, Qt::blue));
    dock->showEleLabel(&node);
    // The earlier red and yellow must not remain, so the dock has to start from a fresh palette
    // for this label.
    QCOMPARE(shown->palette().color(shown->foregroundRole()), QColor(Qt::blue));
    QCOMPARE(shown->palette().brush(shown->backgroundRole()), QPalette().brush(shown->backgroundRole()));
}

void tst_tarvoeleinfowidget::noLabelGivesDefaultPalette()
{
    items->labelMarker(QStringLiteral("N1"))
        ->setLabel(plotLabel(QStringLiteral("N1"), pointFont(9), Qt::red, QBrush(Qt::yellow)));
    const element labelled = makeElement({{"name", "N1"}, {"type", "n"}});
    // Leaves red on yellow on the label widget, so that the default palette expected below proves
    // a reset.
    dock->showEleLabel(&labelled);
    // A node with a symbol but no label, not a box.
    items->symbolMarker(QStringLiteral("N2"))->setLabel(plotLabel(QStringLiteral("not shown"), pointFont(9), Qt::red));
    // Type "n" is no text box, so the text of its symbol, "not shown", must not be used in place
    // of the label.
    const element plain = makeElement({{"name", "N2"}, {"type", "n"}});
    dock->showEleLabel(&plain);
    QLabel *shown = label("label_eleLabel");
    QCOMPARE(shown->text(), QString());
    QCOMPARE(shown->palette().brush(shown->foregroundRole()), QPalette().brush(shown->foregroundRole()));
    QCOMPARE(shown->palette().brush(shown->backgroundRole()), QPalette().brush(shown->backgroundRole()));
    // The registry is only read.
    QVERIFY(!items->hasLabel(QStringLiteral("N2")));
}

void tst_tarvoeleinfowidget::boxSymbolFont_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("points");
    QFont pixels(QStringLiteral("Sans"));
    // A font sized in pixels reports a point size of -1, so it falls under the same rule as a very
    // small font.
    pixels.setPixelSize(30);
    // Sizes below 5 points are shown with 10, and 5 is the smallest one kept: 4 gives 10, 5 gives
    // 5.
    QTest::newRow("4 points") << pointFont(4) << 10;
    QTest::newRow("set in pixels") << pixels << 10;
    QTest::newRow("5 points") << pointFont(5) << 5;
    QTest::newRow("12 points") << pointFont(12) << 12;
}

void tst_tarvoeleinfowidget::boxSymbolFont()
{
    QFETCH(QFont, font);
    QFETCH(int, points);
    items->symbolMarker(QStringLiteral("Info1"))->setLabel(plotLabel(QStringLiteral("box text"), font, Qt::black));
    const element box = makeElement({{"name", "Info1"}, {"type", "tBox"}});
    dock->showEleLabel(&box);
    QCOMPARE(text("label_eleLabel"), QStringLiteral("box text"));
    QCOMPARE(label("label_eleLabel")->font().pointSize(), points);

    // A label marker of the element wins over its symbol, with its font as it is.
    items->labelMarker(QStringLiteral("Info1"))->setLabel(plotLabel(QStringLiteral("label"), pointFont(4), Qt::black));
    dock->showEleLabel(&box);
    QCOMPARE(text("label_eleLabel"), QStringLiteral("label"));
    // The 4 points stay, although the same size on a symbol is raised to 10.
    QCOMPARE(label("label_eleLabel")->font().pointSize(), 4);
}

void tst_tarvoeleinfowidget::subElement()
{
    // Without a record: only the name line, even with bounds.
    const element sub =
        makeElement({{"name", "CS2"}, {"type", "SUB"}, {"CB_info", "(a;b;)"}});
    // CB_info is set on the element, yet the empty texts below show that nothing but the name
    // appears without a record.
    dock->showEleLabel(&sub);
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   <b>Element: CS2</b>   "));
    QCOMPARE(text("currentSubnetLabel"), QStringLiteral("   <b>Subnet: </b>   "));
    QCOMPARE(text("label_eleLabel"), QString());
    QCOMPARE(text("label_CB_info"), QString());

    // With a record (found in any letter case): its label and the bounds.
    recordMarker.reset(new QwtPlotMarker);
    recordMarker->setLabel(plotLabel(QStringLiteral("CS2 on"), pointFont(11), Qt::darkGreen));
    // The key is lower case while the element is named "CS2". The index operator creates the
    // record, whose other fields keep their defaults.
    records[QStringLiteral("cs2")].labelMarker = recordMarker.get();
    dock->showEleLabel(&sub);
    QCOMPARE(text("label_eleLabel"), QStringLiteral("CS2 on"));
    QCOMPARE(label("label_eleLabel")->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    QCOMPARE(text("label_CB_info"), QStringLiteral("a\nb"));
}

void tst_tarvoeleinfowidget::subnetRecord_data()
{
    QTest::addColumn<bool>("withMarker");
    QTest::addColumn<QString>("markerText");
    QTest::addColumn<QString>("cbInfo");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("bounds");
    QTest::addColumn<bool>("palette"); // the marker's colours applied
    // Without a marker the text is the fixed word "sub", and the colours of the element shown
    // before remain.
    QTest::newRow("no label marker") << false << "" << "" << "sub" << "" << false;
    // The bounds lose the blanks and the line break at their ends, while the break between them
    // stays. They arrive already one per line, unlike an element's "(a;b;)".
    QTest::newRow("label marker") << true << "CS2<br />FlowCtrl" << "  p < pmin\nq > qmax \n"
                                  << "CS2<br />FlowCtrl" << "p < pmin\nq > qmax" << true;
    // The empty label text replaces the old one, but the marker's blue is not applied; the bounds
    // are shown all the same.
    QTest::newRow("empty marker label") << true << "" << "x" << "" << "x" << false;
}

void tst_tarvoeleinfowidget::subnetRecord()
{
    QFETCH(bool, withMarker);
    QFETCH(QString, markerText);
    QFETCH(QString, cbInfo);
    QFETCH(QString, label);
    QFETCH(QString, bounds);
    QFETCH(bool, palette);

    // An earlier element leaves its colours on the label widget.
    items->labelMarker(QStringLiteral("N1"))->setLabel(plotLabel(QStringLiteral("N1"), pointFont(9), Qt::red));
    const element node = makeElement({{"name", "N1"}, {"type", "n"}});
    dock->showEleLabel(&node);

    SubnetRecord record;
    record.name = QStringLiteral("CS2");
    record.cbInfo = cbInfo;
    if (withMarker) {
        recordMarker.reset(new QwtPlotMarker);
        recordMarker->setLabel(plotLabel(markerText, pointFont(11), Qt::blue));
        // The marker is a member of the test class, so it is still alive when the dock reads it
        // through the record.
        record.labelMarker = recordMarker.get();
    }
    dock->showSubLabel(&record);
    QCOMPARE(text("label_eleLabel"), label);
    QCOMPARE(text("label_CB_info"), bounds);
    // The local string label hides the member function of that name, hence "this->". Red is what
    // the element N1 left behind.
    QCOMPARE(this->label("label_eleLabel")->palette().color(QPalette::WindowText),
             QColor(palette ? Qt::blue : Qt::red));
}

void tst_tarvoeleinfowidget::nullArguments()
{
    const element node = makeElement({{"name", "N1"}, {"type", "n"}, {"CB_info", "a;b"}});
    items->labelMarker(QStringLiteral("N1"))->setLabel(plotLabel(QStringLiteral("N1"), pointFont(9), Qt::red));
    dock->showEleLabel(&node);
    dock->showEleLabel(nullptr);
    QCOMPARE(text("label_eleLabel"), QString());
    QCOMPARE(text("label_CB_info"), QString());
    // A null element clears the label contents and the bounds but leaves the name line as it was.
    QCOMPARE(text("currentElementLabel"), QStringLiteral("   <b>Element: N1</b>   "));

    // Fills both texts again, so that the null sub-network below has something to clear.
    dock->showEleLabel(&node);
    dock->showSubLabel(nullptr);
    QCOMPARE(text("label_eleLabel"), QString());
    QCOMPARE(text("label_CB_info"), QString());
}

QTEST_MAIN(tst_tarvoeleinfowidget)
#include "tst_tarvoeleinfowidget.moc"
