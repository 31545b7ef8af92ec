// The hue scale (clamped HSV colour, symmetric logarithm, logarithmic
// mapping and colour map) and the colour bar's scale engine.

#include "plot/huescale.h"
#include "plot/plotsettings.h"

#include <QtTest>

#include <cmath>

class tst_netplot : public QObject
{
    Q_OBJECT

private slots:
    void symLog10Values_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("c");
        QTest::addColumn<double>("expected");

        QTest::newRow("zero") << 0.0 << 5.0 << 0.0;
        QTest::newRow("zero with c 0") << 0.0 << 0.0 << 0.0;
        QTest::newRow("one decade") << 9.0 << 1.0 << 1.0;
        QTest::newRow("negative is odd") << -9.0 << 1.0 << -1.0;
        QTest::newRow("two decades of c") << 990.0 << 10.0 << 2.0;
        QTest::newRow("negative c like positive") << 990.0 << -10.0 << 2.0;
        // c = 0 stands for 1 / ln 10.
        QTest::newRow("c 0") << 1.0 << 0.0 << std::log10(std::log(10.0) + 1.0);
        QTest::newRow("c 0 negative") << -1.0 << 0.0 << -std::log10(std::log(10.0) + 1.0);
    }

    void symLog10Values()
    {
        QFETCH(double, x);
        QFETCH(double, c);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(symLog10(x, c) - expected) < 1e-12,
                 qPrintable(QString::number(symLog10(x, c), 'g', 17)));
    }

    void logMapValues_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("expected");

        // Hues a = 0 and b = 240 throughout.
        // logFactor 0: c = 100.
        QTest::newRow("f 0, minimum") << 5.0 << 5.0 << 9905.0 << 0.0 << 0.0;
        QTest::newRow("f 0, maximum") << 9905.0 << 5.0 << 9905.0 << 0.0 << 240.0;
        QTest::newRow("f 0, one decade of two") << 905.0 << 5.0 << 9905.0 << 0.0 << 120.0;
        // logFactor -7.8: c = 100 / 2^7.8, measured from the maximum.
        const double c = 100.0 / std::pow(2.0, 7.8);
        QTest::newRow("f -7.8, minimum") << 0.0 << 0.0 << 99 * c << -7.8 << 0.0;
        QTest::newRow("f -7.8, maximum") << 99 * c << 0.0 << 99 * c << -7.8 << 240.0;
        QTest::newRow("f -7.8, one decade below the maximum")
            << 90 * c << 0.0 << 99 * c << -7.8 << 120.0;
        QTest::newRow("f 7.8, one decade above the minimum")
            << 9 * c << 0.0 << 99 * c << 7.8 << 120.0;
        QTest::newRow("f -7.8, one decade above the minimum")
            << 9 * c << 0.0 << 99 * c << -7.8 << 240.0 - 240.0 * std::log10(91.0) / 2.0;
    }

    void logMapValues()
    {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, f);
        QFETCH(double, expected);
        const double got = logMapValue(v, lo, hi, 0.0, 240.0, f);
        QVERIFY2(std::fabs(got - expected) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    void clampedHsv_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("inside") << 120 << 255 << 230 << QColor::fromHsv(120, 255, 230);
        QTest::newRow("above") << 400 << 300 << 256 << QColor::fromHsv(359, 255, 255);
        QTest::newRow("below") << -10 << -1 << -500 << QColor::fromHsv(0, 0, 0);
        QTest::newRow("hue 360 is not red again") << 360 << 200 << 200 << QColor::fromHsv(359, 200, 200);
    }

    void clampedHsv()
    {
        QFETCH(int, h);
        QFETCH(int, s);
        QFETCH(int, v);
        QFETCH(QColor, expected);
        const QColor c = clampedHsvColor(h, s, v);
        QVERIFY(c.isValid());
        QCOMPARE(c, expected);
        QCOMPARE(c.alpha(), 255);
    }

    // The logarithmic map gives the ends the colours of the linear map and
    // spreads the values between them logarithmically.
    void logarithmicColorMap_data()
    {
        QTest::addColumn<int>("firstColor");
        QTest::addColumn<int>("lastColor");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("hue");

        // Interval 0 .. 9900 with logFactor 0 (c = 100): 900 lies half way.
        QTest::newRow("minimum") << 0 << 240 << 0.0 << 240;
        QTest::newRow("maximum") << 0 << 240 << 9900.0 << 0;
        QTest::newRow("log middle") << 0 << 240 << 900.0 << 120;
        QTest::newRow("reversed hues, minimum") << 240 << 0 << 0.0 << 0;
        QTest::newRow("reversed hues, maximum") << 240 << 0 << 9900.0 << 240;
        QTest::newRow("reversed hues, log middle") << 240 << 0 << 900.0 << 120;
    }

    void logarithmicColorMap()
    {
        QFETCH(int, firstColor);
        QFETCH(int, lastColor);
        QFETCH(double, value);
        QFETCH(int, hue);

        PlotSettings s;
        s.firstColor = firstColor;
        s.lastColor = lastColor;
        s.logFactor = 0;
        // The colour bar's map: minimum has the hue lastColor, maximum firstColor.
        const QColor atMin = clampedHsvColor(lastColor, s.saturation, s.lightness);
        const QColor atMax = clampedHsvColor(firstColor, s.saturation, s.lightness);
        LogarithmicColorMap map(atMin, atMax, &s);
        for (int i = 1; i < 10; ++i) {
            const double pos = i / 10.0;
            const int h = int((lastColor - firstColor) * (1 - pos) + firstColor);
            map.addColorStop(pos, clampedHsvColor(h, s.saturation, s.lightness));
        }
        const QColor got = QColor::fromRgba(map.rgb(QwtInterval(0.0, 9900.0), value));
        QVERIFY2(std::abs(got.hsvHue() - hue) <= 2,
                 qPrintable(QString("hue %1, expected %2").arg(got.hsvHue()).arg(hue)));
    }

    void divideScale_data()
    {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QList<double>>("major"); // empty: not checked
        QTest::addColumn<double>("medium");       // a tick that must be medium, or NaN

        const double none = std::nan("");
        QTest::newRow("span 0.05: three decimals")
            << 0.1234567 << 0.1734567 << 0.123 << 0.173 << QList<double>{} << none;
        QTest::newRow("span 1000: two decimals")
            << 0.004 << 999.996 << 0.0 << 1000.0 << QList<double>{} << none;
        QTest::newRow("span below 0.001: five decimals")
            << 1.2345678 << 1.2350678 << 1.23457 << 1.23507 << QList<double>{} << none;
        QTest::newRow("upper end near a major tick")
            << 0.3 << 8.2 << 0.3 << 8.2 << QList<double>{8.2, 2, 4, 6, 0.3} << 8.0;
        QTest::newRow("lower end near a major tick")
            << -0.1 << 7.9 << -0.1 << 7.9 << QList<double>{7.9, 2, 4, 6, -0.1} << 0.0;
    }

    void divideScale()
    {
        QFETCH(double, x1);
        QFETCH(double, x2);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QList<double>, major);
        QFETCH(double, medium);

        const MinMaxScaleEngine engine;
        const QwtScaleDiv div = engine.divideScale(x1, x2, 5, 5);
        QVERIFY2(std::fabs(div.lowerBound() - lower) < 1e-12,
                 qPrintable(QString::number(div.lowerBound(), 'g', 17)));
        QVERIFY2(std::fabs(div.upperBound() - upper) < 1e-12,
                 qPrintable(QString::number(div.upperBound(), 'g', 17)));
        // Both ends are always labelled.
        const QList<double> majors = div.ticks(QwtScaleDiv::MajorTick);
        QVERIFY(majors.size() >= 2);
        QCOMPARE(majors.first(), div.upperBound());
        QCOMPARE(majors.last(), div.lowerBound());
        if (!major.isEmpty()) {
            // The plain division of this interval has the majors 2, 4, 6 and
            // 8 or 0 (step 2).
            const QwtScaleDiv plain = QwtLinearScaleEngine().divideScale(x1, x2, 5, 5);
            QCOMPARE(plain.ticks(QwtScaleDiv::MajorTick).size(), 4);
            QCOMPARE(majors.size(), major.size());
            for (int i = 0; i < major.size(); ++i)
                QVERIFY2(std::fabs(majors.at(i) - major.at(i)) < 1e-12,
                         qPrintable(QString("major %1: %2").arg(i).arg(majors.at(i))));
        }
        if (!std::isnan(medium)) {
            bool found = false;
            for (double t : div.ticks(QwtScaleDiv::MediumTick))
                found = found || std::fabs(t - medium) < 1e-12;
            QVERIFY(found);
        }
    }
};

QTEST_MAIN(tst_netplot)
#include "tst_netplot.moc"
