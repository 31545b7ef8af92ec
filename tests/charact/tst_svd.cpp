// The singular value decomposition and the pseudo-inverse of the fits:
// reconstruction and orthogonality on a table of matrices, the small-value
// cut, the result codes, and inputs that are not finite.

#include "charact/svd.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <unistd.h>

Q_DECLARE_METATYPE(SvdMatrix)

namespace {

// Collects what is written to standard output while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        m_file.open();
        // Text already buffered must go to the real output before the descriptor is switched, or
        // it would land in the file.
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { take(); }
    // Flushing before the switch back sends what is still buffered to the file. m_saved = -1 marks
    // the output as restored, so a second call only reads the file again. The destructor's call
    // restores the output when a failed check leaves the test early.
    QByteArray take()
    {
        if (m_saved >= 0) {
            fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

SvdMatrix zeros(int m, int n)
{
    return SvdMatrix(size_t(m), std::vector<double>(size_t(n), 0.0));
}

SvdMatrix randomMatrix(int m, int n, unsigned seed)
{
    // The same seed gives the same matrix again; noConvergence relies on this to repeat its input.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    SvdMatrix a = zeros(m, n);
    for (auto &row : a)
        for (double &x : row)
            x = dist(gen);
    return a;
}

SvdMatrix multiply(const SvdMatrix &a, const SvdMatrix &b)
{
    SvdMatrix c = zeros(int(a.size()), int(b.front().size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t k = 0; k < b.size(); ++k)
            for (size_t j = 0; j < b.front().size(); ++j)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

SvdMatrix transposed(const SvdMatrix &a)
{
    SvdMatrix t = zeros(int(a.front().size()), int(a.size()));
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a.front().size(); ++j)
            t[j][i] = a[i][j];
    return t;
}

double frobenius(const SvdMatrix &a)
{
    double s = 0;
    for (const auto &row : a)
        for (double x : row)
            s += x * x;
    return std::sqrt(s);
}

double distance(const SvdMatrix &a, const SvdMatrix &b)
{
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[i].size(); ++j)
            s += (a[i][j] - b[i][j]) * (a[i][j] - b[i][j]);
    return std::sqrt(s);
}

double maxDistanceFromIdentity(const SvdMatrix &a)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[i].size(); ++j)
            d = std::max(d, std::abs(a[i][j] - (i == j ? 1.0 : 0.0)));
    return d;
}

double largestEntry(const SvdMatrix &a)
{
    double d = 0;
    for (const auto &row : a)
        for (double x : row)
            d = std::max(d, std::abs(x));
    return d;
}

// The head system of the map T1 of tests/data/charact/fits.txt: basis 1, n,
// n^2, Q, Q n, Q n^2, Q^2, Q^2 n, Q^2 n^2 at every point and surge point.
SvdMatrix headSystem()
{
    // Gives 18 rows and 9 columns of very unequal size: the first column is 1, while the last
    // reaches 6.8 * 6.8 * 9000 * 9000, about 3.7e9.
    const double revs[] = {6000, 7500, 9000};
    const double flows[6][3] = {{2.0, 2.5, 3.0},     {2.667, 3.333, 4.0}, {3.333, 4.167, 5.0},
                                {4.0, 5.0, 6.0},     {4.533, 5.667, 6.8}, {1.667, 2.083, 2.5}};
    SvdMatrix a;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 6; ++j) {
            const double x = revs[i], y = flows[j][i];
            a.push_back({1, x, x * x, y, y * x, y * x * x, y * y, y * y * x, y * y * x * x});
        }
    }
    return a;
}

SvdMatrix diagonal(std::initializer_list<double> values)
{
    SvdMatrix a = zeros(int(values.size()), int(values.size()));
    int i = 0;
    for (double v : values) {
        a[size_t(i)][size_t(i)] = v;
        ++i;
    }
    return a;
}

} // namespace

class TestSvd : public QObject
{
    Q_OBJECT

private slots:
    void pythag_data();
    void pythag();
    void decomposition_data();
    void decomposition();
    void notFinite_data();
    void notFinite();
    void noConvergence();
    void pseudoInverseIdentities_data();
    void pseudoInverseIdentities();
    void smallValuesCut_data();
    void smallValuesCut();
    void rankDeficient();
    void relativeCut_data();
    void relativeCut();
    void codes_data();
    void codes();
};

void TestSvd::pythag_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("3 4") << 3.0 << 4.0 << 5.0;
    QTest::newRow("signs") << -3.0 << -4.0 << 5.0;
    QTest::newRow("both zero") << 0.0 << 0.0 << 0.0;
    QTest::newRow("one zero") << 0.0 << -2.5 << 2.5;
    // 9e400 is beyond the double range of about 1.8e308 and 9e-400 below its smallest value, so
    // squaring the arguments directly would give infinity here and 0 in the next row.
    QTest::newRow("squares overflow") << 3e200 << 4e200 << 5e200;
    QTest::newRow("squares underflow") << 3e-200 << 4e-200 << 5e-200;
}

void TestSvd::pythag()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    // The leading :: picks the function under test and not this slot of the same name. The
    // tolerance is relative, about 4.5 eps, and becomes zero for the row with both arguments zero.
    QVERIFY(std::abs(::pythag(a, b) - expected) <= 1e-15 * expected);
}

void TestSvd::decomposition_data()
{
    QTest::addColumn<SvdMatrix>("a");
    QTest::newRow("random 7x4") << randomMatrix(7, 4, 1);
    QTest::newRow("random 9x9") << randomMatrix(9, 9, 2);
    QTest::newRow("random 40x9") << randomMatrix(40, 9, 3);
    // Singular values are not negative, so w has to be 2.5 and the sign has to go into u or v.
    QTest::newRow("1x1") << SvdMatrix{{-2.5}};
    QTest::newRow("5x1") << SvdMatrix{{1}, {-2}, {3}, {0}, {5}};
    SvdMatrix zeroColumn = randomMatrix(6, 4, 4);
    for (auto &row : zeroColumn)
        row[1] = 0;
    QTest::newRow("zero column") << zeroColumn;
    SvdMatrix repeated = randomMatrix(6, 4, 5);
    for (auto &row : repeated)
        row[3] = row[0];
    QTest::newRow("repeated column") << repeated;
    SvdMatrix zeroFirst = randomMatrix(5, 3, 6);
    for (auto &row : zeroFirst)
        row[0] = 0;
    QTest::newRow("zero first column") << zeroFirst;
    // With norm 0 the product has to be exactly zero, and u and v must still have orthonormal
    // columns.
    QTest::newRow("zero matrix") << zeros(4, 3);
    QTest::newRow("head system of a map") << headSystem();
    QTest::newRow("diagonal with a zero") << diagonal({3, 0, 1e-300, 2});
}

void TestSvd::decomposition()
{
    QFETCH(SvdMatrix, a);
    const int m = int(a.size());
    const int n = int(a.front().size());
    // svdcmp replaces its input by U, so it works on a copy and a stays for the comparison.
    SvdMatrix u = a;
    std::vector<double> w;
    SvdMatrix v;
    QCOMPARE(svdcmp(u, m, n, w, v), 0);
    QCOMPARE(int(w.size()), n);
    QCOMPARE(int(v.size()), n);

    SvdMatrix uw = u;
    for (auto &row : uw)
        for (int j = 0; j < n; ++j)
            row[size_t(j)] *= w[size_t(j)];
    const SvdMatrix back = multiply(uw, transposed(v));
    const double norm = frobenius(a);
    QVERIFY2(distance(back, a) <= 1e-14 * norm,
             qPrintable(QString::number(distance(back, a) / (norm > 0 ? norm : 1))));
    // U is m x n, so only its columns can be orthonormal: U^T U is the n x n identity, while U U^T
    // is not when m > n. Columns that belong to zero singular values are held to this too.
    QVERIFY(maxDistanceFromIdentity(multiply(transposed(u), u)) <= 1e-13);
    QVERIFY(maxDistanceFromIdentity(multiply(transposed(v), v)) <= 1e-13);
    for (double x : w)
        QVERIFY(x >= 0);
}

void TestSvd::notFinite_data()
{
    QTest::addColumn<SvdMatrix>("a");
    SvdMatrix withNan = randomMatrix(5, 3, 7);
    withNan[2][1] = std::nan("");
    QTest::newRow("nan") << withNan;
    SvdMatrix withInf = randomMatrix(5, 3, 8);
    withInf[4][2] = -HUGE_VAL;
    QTest::newRow("infinite") << withInf;
    SvdMatrix allNan = zeros(4, 4);
    for (auto &row : allNan)
        for (double &x : row)
            x = std::nan("");
    QTest::newRow("all nan") << allNan;
    // Squares of the basis overflow: speeds of 1e200.
    QTest::newRow("overflowing entries") << SvdMatrix{{1, 1e200, 1e200 * 1e200}, {1, 2e200, 4e200 * 1e200},
                                                      {1, 3e200, 9e200 * 1e200}};
}

// Fails with -2, ends, reads nothing outside its arrays (the address
// sanitizer build checks the last part).
void TestSvd::notFinite()
{
    QFETCH(SvdMatrix, a);
    const int m = int(a.size());
    const int n = int(a.front().size());
    SvdMatrix u = a;
    std::vector<double> w;
    SvdMatrix v;
    QCOMPARE(svdcmp(u, m, n, w, v), -2);
    SvdMatrix p;
    // a is still the unchanged input, since svdcmp worked on u; the same code is expected from the
    // pseudo-inverse.
    QCOMPARE(pseudoInverse(m, n, a, p), -2);
}

// A value that has not converged after the allowed steps is reported on
// standard output, the decomposition goes on and fails.
void TestSvd::noConvergence()
{
    SvdMatrix u = randomMatrix(6, 4, 9);
    std::vector<double> w;
    SvdMatrix v;
    StdoutCapture out;
    // The last argument is the number of steps allowed, so 0 makes the call fail on an ordinary
    // matrix. The expected message names 30 all the same.
    QCOMPARE(SvdDetail::svdcmpLimited(u, 6, 4, w, v, 0), -2);
    // Restores the output before the next checks, so that their reports are not caught in the
    // file, and before quiet saves the descriptor again.
    const QByteArray written = out.take();
    QVERIFY(written.startsWith("no convergence in 30 svdcmp iterations\n"));
    QCOMPARE(w.size(), size_t(4));

    // With the usual limit the same matrix converges silently.
    SvdMatrix again = randomMatrix(6, 4, 9);
    StdoutCapture quiet;
    QCOMPARE(svdcmp(again, 6, 4, w, v), 0);
    QCOMPARE(quiet.take(), QByteArray());
}

void TestSvd::pseudoInverseIdentities_data()
{
    QTest::addColumn<SvdMatrix>("a");
    QTest::newRow("square 3x3") << SvdMatrix{{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};
    QTest::newRow("random 10x4") << randomMatrix(10, 4, 10);
    QTest::newRow("random 30x9") << randomMatrix(30, 9, 11);
    // P = (1, 2, 2) / 9 here, and P A = (1 + 4 + 4) / 9 = 1.
    QTest::newRow("column") << SvdMatrix{{1}, {2}, {2}};
}

void TestSvd::pseudoInverseIdentities()
{
    QFETCH(SvdMatrix, a);
    const int m = int(a.size());
    const int n = int(a.front().size());
    SvdMatrix p;
    QCOMPARE(pseudoInverse(m, n, a, p), 0);
    QCOMPARE(int(p.size()), n);
    QCOMPARE(int(p.front().size()), m);
    // P A is the identity only for independent columns, which the table's matrices have; the two
    // checks after it hold for a pseudo-inverse of any rank.
    QVERIFY(maxDistanceFromIdentity(multiply(p, a)) <= 1e-12);
    QVERIFY(distance(multiply(multiply(a, p), a), a) <= 1e-12 * frobenius(a));
    QVERIFY(distance(multiply(multiply(p, a), p), p) <= 1e-12 * frobenius(p));
}

void TestSvd::smallValuesCut_data()
{
    QTest::addColumn<double>("small");
    QTest::addColumn<double>("inverse");
    // For a 2 x 2 matrix with largest value 1 the cut is 2 eps, about 4.4e-16: 1e-16 lies below it
    // and its inverse counts as 0, while 1e-14 lies above and is inverted.
    QTest::newRow("1e-16 cut") << 1e-16 << 0.0;
    QTest::newRow("1e-14 kept") << 1e-14 << 1e14;
}

void TestSvd::smallValuesCut()
{
    QFETCH(double, small);
    QFETCH(double, inverse);
    SvdMatrix p;
    QCOMPARE(pseudoInverse(2, 2, diagonal({1, small}), p), 0);
    QCOMPARE(p[0][0], 1.0);
    QVERIFY(std::abs(p[1][1] - inverse) <= 1e-12 * inverse);
    QCOMPARE(p[0][1], 0.0);
    QCOMPARE(p[1][0], 0.0);
}

// A = H diag(0.75, 0.5, 0.25, 0) Q^T with H the halved 4x4 Hadamard matrix
// and Q a signed permutation: the zero singular value comes out as rounding
// noise and is cut.
void TestSvd::rankDeficient()
{
    const SvdMatrix h{{0.5, 0.5, 0.5, 0.5}, {0.5, -0.5, 0.5, -0.5}, {0.5, 0.5, -0.5, -0.5}, {0.5, -0.5, -0.5, 0.5}};
    const SvdMatrix q{{0, 0, -1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, -1, 0, 0}};
    // The factors are short binary fractions, so the product is formed without rounding and the
    // rank of a is exactly 3.
    const SvdMatrix a = multiply(multiply(h, diagonal({0.75, 0.5, 0.25, 0})), transposed(q));
    SvdMatrix p;
    QCOMPARE(pseudoInverse(4, 4, a, p), 0);
    QVERIFY(distance(multiply(multiply(a, p), a), a) <= 1e-12 * frobenius(a));
    // The largest singular value of the pseudo-inverse is 1 / 0.25 = 4 and bounds each of its
    // entries. Noise near 1e-17 that was not cut would bring in entries far above that.
    QVERIFY(largestEntry(p) <= 4.0 + 1e-9);
}

void TestSvd::relativeCut_data()
{
    QTest::addColumn<double>("large");
    QTest::addColumn<double>("small");
    QTest::addColumn<int>("rank");
    // The cut is max(rows, columns) eps times the largest singular value: 3 eps here.
    QTest::newRow("1e-12 beside 1e6: noise, cut") << 1e6 << 1e-12 << 1;
    // The cut is 3 * 2.2e-16 * 1e6, about 6.7e-10, which lies between 1e-12 and 1e-9.
    QTest::newRow("1e-9 beside 1e6: kept") << 1e6 << 1e-9 << 2;
    // A fixed limit such as 1e-15 would drop both values; relative to 1e-20 the cut is only about
    // 6.7e-36.
    QTest::newRow("tiny matrix: both kept") << 1e-20 << 1e-21 << 2;
    QTest::newRow("zero matrix: nothing kept") << 0.0 << 0.0 << 0;
}

// Small singular values count as zero relative to the largest one, whatever
// the scale of the matrix.
void TestSvd::relativeCut()
{
    QFETCH(double, large);
    QFETCH(double, small);
    QFETCH(int, rank);
    SvdMatrix p;
    // Starts at a value no rank can have, so a count that is not written back fails, also for rank
    // 0.
    int kept = -1;
    QCOMPARE(pseudoInverse(3, 2, SvdMatrix{{large, 0}, {0, small}, {0, 0}}, p, &kept), 0);
    QCOMPARE(kept, rank);
    // The matrix is diagonal apart from its zero row, so the inverses of large and small are the
    // expected entries. A value that is cut gives 0, which also avoids dividing by zero.
    const double first = rank >= 1 ? 1.0 / large : 0.0;
    const double second = rank >= 2 ? 1.0 / small : 0.0;
    QVERIFY(std::abs(p[0][0] - first) <= 1e-15 * std::abs(first));
    QVERIFY(std::abs(p[1][1] - second) <= 1e-15 * std::abs(second));
    QCOMPARE(p[0][1], 0.0);
    QCOMPARE(p[1][0], 0.0);
}

void TestSvd::codes_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("code");
    // The codes show which condition decides first: 0 x 3 also has fewer rows than columns, and 0
    // x 0 has no columns, yet both give the code for missing rows.
    QTest::newRow("no rows") << 0 << 3 << 9999;
    QTest::newRow("no rows, no columns") << 0 << 0 << 9999;
    QTest::newRow("no columns") << 3 << 0 << 999;
    QTest::newRow("fewer rows than columns") << 2 << 3 << 99;
    QTest::newRow("square") << 3 << 3 << 0;
}

void TestSvd::codes()
{
    QFETCH(int, m);
    QFETCH(int, n);
    QFETCH(int, code);
    // The matrix has at least one row and one column even where m or n is 0, so the code has to
    // follow from the sizes passed.
    const SvdMatrix a = randomMatrix(std::max(m, 1), std::max(n, 1), 12);
    SvdMatrix p;
    QCOMPARE(pseudoInverse(m, n, a, p), code);
}

QTEST_APPLESS_MAIN(TestSvd)
#include "tst_svd.moc"
