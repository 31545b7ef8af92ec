/*
 * Factors a matrix by Householder reflections and shifted QR steps, and builds the least-squares
 * inverse from the factors. svdcmp() only fixes the step limit; svdcmpLimited() does the work in
 * place, reducing the matrix to two bands w and e, unfolding the stored reflections into V and
 * then U, and rotating the bands until e is negligible. The unfolding relies on reflection vectors
 * left in the matrix, so the order of these stages is fixed. pseudoInverse() works on a copy,
 * calls svdcmp() and recombines the factors without the negligible singular values.
 */
#include "svd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

bool allFinite(const SvdMatrix &a, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!std::isfinite(a[size_t(r)][size_t(c)]))
                return false;
    return true;
}

bool hasShape(const SvdMatrix &a, int rows, int cols)
{
    if (a.size() < size_t(rows))
        return false;
    for (int r = 0; r < rows; ++r)
        if (a[size_t(r)].size() < size_t(cols))
            return false;
    return true;
}

} // namespace

double pythag(double a, double b)
{
    const double x = std::abs(a);
    const double y = std::abs(b);
    if (x > y) {
        const double r = y / x;
        return x * std::sqrt(1.0 + r * r);
    }
    // Here x <= y, so a zero y means that both are zero; returning now avoids 0/0 below.
    if (y == 0.0)
        return 0.0;
    const double r = x / y;
    return y * std::sqrt(1.0 + r * r);
}

namespace SvdDetail {

int svdcmpLimited(SvdMatrix &a, int m, int n, std::vector<double> &w, SvdMatrix &v, int maxSteps)
{
    if (m < 1 || n < 1 || !hasShape(a, m, n))
        return -2;

    // d: the diagonal (returned in w); e[i]: the super-diagonal entry between
    // columns i-1 and i (e[0] stays 0); work: one scaled Householder row.
    std::vector<double> e;
    std::vector<double> work;
    try {
        e.assign(size_t(n), 0.0);
        work.assign(size_t(n), 0.0);
        w.assign(size_t(n), 0.0);
        v.assign(size_t(n), std::vector<double>(size_t(n), 0.0));
    } catch (const std::bad_alloc &) {
        say("svdcmp(): Unable to allocate vector\n");
        return -1;
    }
    if (!allFinite(a, m, n))
        return -2;

    auto A = [&a](int r, int c) -> double & { return a[size_t(r)][size_t(c)]; };
    auto V = [&v](int r, int c) -> double & { return v[size_t(r)][size_t(c)]; };

    // 1. Householder reduction to upper bidiagonal form.  Column i is
    // reflected onto its diagonal (rows i..m-1), then row i onto its
    // super-diagonal (columns i+1..n-1).  The reflection vectors stay in `a`
    // for the accumulations below.
    for (int i = 0; i < n; ++i) {
        double diag = 0.0;
        if (i < m) {
            // Dividing the column by the sum of its magnitudes keeps the squares in range. For a
            // column (3, 4) scale is 7, s is 25/49, g is -5/7 and h is -40/49; the diagonal
            // becomes 7 * -5/7 = -5.
            double scale = 0.0;
            for (int r = i; r < m; ++r)
                scale += std::abs(A(r, i));
            if (scale != 0.0) {
                double s = 0.0;
                for (int r = i; r < m; ++r) {
                    A(r, i) /= scale;
                    s += A(r, i) * A(r, i);
                }
                const double f = A(i, i);
                // g takes the sign opposite to f, so that f - g adds magnitudes and loses no
                // digits, and h cannot be zero.
                const double g = -std::copysign(std::sqrt(s), f);
                const double h = f * g - s;
                A(i, i) = f - g;
                for (int j = i + 1; j < n; ++j) {
                    double t = 0.0;
                    for (int r = i; r < m; ++r)
                        t += A(r, i) * A(r, j);
                    t /= h;
                    for (int r = i; r < m; ++r)
                        A(r, j) += t * A(r, i);
                }
                // The vector goes back to the scale of the matrix; A(i, i) times w[i] is then the
                // divisor that step 3 needs.
                for (int r = i; r < m; ++r)
                    A(r, i) *= scale;
                diag = scale * g;
            }
        }
        w[size_t(i)] = diag;

        // The last column has no super-diagonal entry, and rows past the matrix have nothing to
        // reflect; their e stays 0.
        if (i < m && i + 1 < n) {
            double superDiag = 0.0;
            double scale = 0.0;
            for (int c = i + 1; c < n; ++c)
                scale += std::abs(A(i, c));
            if (scale != 0.0) {
                double s = 0.0;
                for (int c = i + 1; c < n; ++c) {
                    A(i, c) /= scale;
                    s += A(i, c) * A(i, c);
                }
                const double f = A(i, i + 1);
                const double g = -std::copysign(std::sqrt(s), f);
                const double h = f * g - s;
                A(i, i + 1) = f - g;
                for (int c = i + 1; c < n; ++c)
                    work[size_t(c)] = A(i, c) / h;
                for (int r = i + 1; r < m; ++r) {
                    double t = 0.0;
                    for (int c = i + 1; c < n; ++c)
                        t += A(r, c) * A(i, c);
                    for (int c = i + 1; c < n; ++c)
                        A(r, c) += t * work[size_t(c)];
                }
                for (int c = i + 1; c < n; ++c)
                    A(i, c) *= scale;
                superDiag = scale * g;
            }
            e[size_t(i + 1)] = superDiag;
        }
    }
    double anorm = 0.0;
    for (int i = 0; i < n; ++i)
        anorm = std::max(anorm, std::abs(w[size_t(i)]) + std::abs(e[size_t(i)]));

    // 2. Right-hand transformations, accumulated from the last into V.  The
    // reflection of row i is I + u u^T / (u_1 e_{i+1}) with u stored scaled
    // in row i of `a` (u_1 e_{i+1} is the scaled h of step 1).
    for (int i = n - 1; i >= 0; --i) {
        if (i + 1 < n) {
            const double g = e[size_t(i + 1)];
            // A zero entry means that row i was not reflected. This also covers i >= m, where row
            // i lies outside the matrix and must not be read.
            if (g != 0.0) {
                // Divided one factor after the other: their product may
                // underflow.
                for (int j = i + 1; j < n; ++j) {
                    double t = 0.0;
                    for (int c = i + 1; c < n; ++c)
                        t += A(i, c) * V(c, j);
                    t = t / A(i, i + 1) / g;
                    for (int c = i + 1; c < n; ++c)
                        V(c, j) += t * A(i, c);
                }
            }
            for (int j = i + 1; j < n; ++j) {
                V(i, j) = 0.0;
                V(j, i) = 0.0;
            }
        }
        V(i, i) = 1.0;
    }

    // 3. Left-hand transformations, accumulated from the last into `a`,
    // which becomes U.  Row i's stored right reflection is cleared first.
    for (int i = std::min(m, n) - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j)
            A(i, j) = 0.0;
        const double g = w[size_t(i)];
        if (g != 0.0) {
            for (int j = i + 1; j < n; ++j) {
                double t = 0.0;
                for (int r = i; r < m; ++r)
                    t += A(r, i) * A(r, j);
                t = t / A(i, i) / g;
                for (int r = i; r < m; ++r)
                    A(r, j) += t * A(r, i);
            }
            // Column i of the reflection itself, completed by the 1 added below. The column (3, 4)
            // left (8, 4) with g = -5, giving (-1.6, -0.8) and then (-0.6, -0.8); times the
            // diagonal -5 that is (3, 4) again.
            for (int r = i; r < m; ++r)
                A(r, i) /= g;
        } else {
            for (int r = i; r < m; ++r)
                A(r, i) = 0.0;
        }
        A(i, i) += 1.0;
    }

    // Rotations of the columns p and q of U (m rows) or V (n rows).
    auto rotateU = [&](int p, int q, double c, double s) {
        for (int r = 0; r < m; ++r) {
            const double y = A(r, p);
            const double z = A(r, q);
            A(r, p) = y * c + z * s;
            A(r, q) = z * c - y * s;
        }
    };
    auto rotateV = [&](int p, int q, double c, double s) {
        for (int r = 0; r < n; ++r) {
            const double y = V(r, p);
            const double z = V(r, q);
            V(r, p) = y * c + z * s;
            V(r, q) = z * c - y * s;
        }
    };

    // 4. Diagonalisation of the bidiagonal form, from the last value up.
    const double tol = std::numeric_limits<double>::epsilon() * anorm;
    bool converged = true;
    for (int k = n - 1; k >= 0; --k) {
        for (int step = 0;; ++step) {
            // Split: the largest l <= k with a negligible e[l] (e[0] always
            // is; the search ends at the first column whatever the values),
            // or a negligible diagonal entry w[l-1], which is cancelled.
            int l = k;
            bool cancel = false;
            for (; l > 0; --l) {
                if (std::abs(e[size_t(l)]) <= tol)
                    break;
                if (std::abs(w[size_t(l - 1)]) <= tol) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // w[l-1] is zero: rotations of row l-1 against rows l..k
                // chase e[l] off the band.
                double c = 0.0;
                double s = 1.0;
                // The first pass has c = 0 and s = 1, so e[l] moves whole into f and becomes 0;
                // later passes carry on what is left until it is negligible or row k is done.
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[size_t(i)];
                    e[size_t(i)] *= c;
                    if (std::abs(f) <= tol)
                        break;
                    const double g = w[size_t(i)];
                    const double h = pythag(f, g);
                    w[size_t(i)] = h;
                    c = g / h;
                    s = -f / h;
                    rotateU(l - 1, i, c, s);
                }
            }

            const double z = w[size_t(k)];
            // Tested after the split, so maxSteps = 30 allows 30 QR steps and one more look for
            // convergence. l == k means that e[k] is negligible and w[k] stands alone.
            if (l == k || step == maxSteps) {
                if (l != k) {
                    say("no convergence in 30 svdcmp iterations\n");
                    converged = false;
                }
                // The sign moves into column k of V, which leaves the product unchanged: -2
                // becomes 2 with that column negated.
                if (z < 0.0) {
                    w[size_t(k)] = -z;
                    for (int r = 0; r < n; ++r)
                        V(r, k) = -V(r, k);
                }
                break;
            }

            // One QR step on the block l..k with the shift taken from its
            // trailing 2-by-2 part of B^T B.
            double x = w[size_t(l)];
            const double y0 = w[size_t(k - 1)];
            double g = e[size_t(k - 1)];
            double h = e[size_t(k)];
            // The split search went past w[k-1] and w[l] as not negligible, so y0 here and x below
            // are non-zero divisors.
            double f = ((y0 - z) * (y0 + z) + (g - h) * (g + h)) / (2.0 * h * y0);
            g = pythag(f, 1.0);
            // The root gets the sign of f, so the inner denominator is at least 1 in magnitude: f
            // = -3 gives -3 - 3.162 = -6.162.
            f = ((x - z) * (x + z) + h * (y0 / (f + std::copysign(g, f)) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            // Each pass rotates columns j and j+1, which puts an entry below the diagonal, then
            // rows j and j+1, which removes it and pushes one beyond the super-diagonal for the
            // next pass.
            for (int j = l; j < k; ++j) {
                const int i = j + 1;
                g = e[size_t(i)];
                double y = w[size_t(i)];
                h = s * g;
                g = c * g;
                double r = pythag(f, h);
                e[size_t(j)] = r;
                if (r != 0.0) {
                    c = f / r;
                    s = h / r;
                } else {
                    c = 1.0;
                    s = 0.0;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                rotateV(j, i, c, s);
                r = pythag(f, h);
                w[size_t(j)] = r;
                // When r is zero there is nothing to eliminate, and the c and s of the column
                // rotation are used again; they are still a valid rotation.
                if (r != 0.0) {
                    c = f / r;
                    s = h / r;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotateU(j, i, c, s);
            }
            // The first pass wrote into e[l], which lies outside the block; clearing it keeps the
            // split, and keeps e[0] at 0.
            e[size_t(l)] = 0.0;
            e[size_t(k)] = f;
            w[size_t(k)] = x;
        }
    }

    if (!converged)
        return -2;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(w[size_t(i)]))
            return -2;
    if (!allFinite(a, m, n) || !allFinite(v, n, n))
        return -2;
    return 0;
}

} // namespace SvdDetail

int svdcmp(SvdMatrix &a, int m, int n, std::vector<double> &w, SvdMatrix &v)
{
    return SvdDetail::svdcmpLimited(a, m, n, w, v, 30);
}

int pseudoInverse(int m, int n, const SvdMatrix &a, SvdMatrix &p, int *rank, double *condition)
{
    if (rank)
        *rank = 0;
    if (condition)
        *condition = 0.0;
    if (m < 1)
        return 9999;
    if (n < 1)
        return 999;
    if (m < n)
        return 99;
    if (!hasShape(a, m, n))
        return -2;

    // svdcmp() overwrites its input, so the first n columns are copied. The copy is finished
    // before p is assigned, so p may be the same object as a.
    SvdMatrix u;
    std::vector<double> w;
    SvdMatrix v;
    std::vector<double> inverse;
    try {
        u.reserve(size_t(m));
        for (int r = 0; r < m; ++r)
            u.emplace_back(a[size_t(r)].begin(), a[size_t(r)].begin() + n);
        p.assign(size_t(n), std::vector<double>(size_t(m), 0.0));
        inverse.assign(size_t(n), 0.0);
    } catch (const std::bad_alloc &) {
        say("svdcmp(): Unable to allocate vector\n");
        return -1;
    }

    const int status = svdcmp(u, m, n, w, v);
    if (status != 0)
        return status;

    // Singular values below max(m, n) eps w_max count as zero.
    double largest = 0.0;
    for (int j = 0; j < n; ++j)
        largest = std::max(largest, std::abs(w[size_t(j)]));
    // For m = 10, n = 3 and a largest value of 4 the cut is about 8.9e-15.
    const double cut = double(std::max(m, n)) * std::numeric_limits<double>::epsilon() * largest;
    int kept = 0;
    double smallestKept = 0.0;
    for (int j = 0; j < n; ++j) {
        const double value = std::abs(w[size_t(j)]);
        // The test against 0 matters for a zero matrix, where the cut is 0 too and 1/w would
        // divide by zero.
        if (value > 0.0 && value >= cut) {
            inverse[size_t(j)] = 1.0 / w[size_t(j)];
            smallestKept = kept == 0 ? value : std::min(smallestKept, value);
            ++kept;
        } else {
            inverse[size_t(j)] = 0.0;
        }
    }
    if (rank)
        *rank = kept;
    if (condition && kept > 0)
        *condition = largest / smallestKept;
    // A dropped value has inverse 0, so its columns of U and V add nothing; this gives the
    // least-squares solution of smallest norm.
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += v[size_t(i)][size_t(j)] * inverse[size_t(j)] * u[size_t(k)][size_t(j)];
            p[size_t(i)][size_t(k)] = sum;
        }
    }
    // The inverse of a tiny value can overflow; the result is then -2 although rank and condition
    // are already set.
    return allFinite(p, n, m) ? 0 : -2;
}
