#pragma once
// Singular value decomposition (Golub-Reinsch) and the pseudo-inverse built
// on it: the least-squares solver of the characteristic fits.
//
// Matrices are rows of doubles, indexed from 0.  Results: 0 success; -1 the
// working storage could not be had; -2 the decomposition did not converge or
// a matrix holds a value that is not finite; pseudoInverse also 9999 (no
// rows), 999 (no columns), 99 (fewer rows than columns).  The two failures of
// the decomposition are written to standard output as well.
//
// Pure functions of their arguments; safe on any thread.

#include <vector>

using SvdMatrix = std::vector<std::vector<double>>;

// sqrt(a^2 + b^2) without overflow or underflow on the way: the larger
// magnitude times sqrt(1 + ratio^2); 0 when both are 0.
double pythag(double a, double b);

// Decomposes the m-by-n matrix `a` into U diag(w) V^T: `a` is replaced by U
// (m by n), `w` gets the n singular values (non-negative, not sorted) and `v`
// the n-by-n matrix V.  At most 30 implicit-shift QR steps per value; a value
// that has not converged after them gets the line "no convergence in 30
// svdcmp iterations" and the decomposition goes on, with the result -2.
// Non-finite input gives -2 at once.
int svdcmp(SvdMatrix &a, int m, int n, std::vector<double> &w, SvdMatrix &v);

// The n-by-m pseudo-inverse `p` of the m-by-n matrix `a` (m >= n): V
// diag(1/w) U^T, where a singular value below max(m, n) * machine epsilon *
// the largest singular value counts as zero (the usual cut of least-squares
// solvers: such a value is rounding noise of a dependent column).  `rank`,
// when given, gets the number of values kept; `condition`, when given, the
// ratio of the largest to the smallest value kept (0 when none is kept).
int pseudoInverse(int m, int n, const SvdMatrix &a, SvdMatrix &p, int *rank = nullptr,
                  double *condition = nullptr);

namespace SvdDetail {
// svdcmp with another limit of QR steps per value (tests of the
// non-convergence path).
int svdcmpLimited(SvdMatrix &a, int m, int n, std::vector<double> &w, SvdMatrix &v, int maxSteps);
} // namespace SvdDetail
