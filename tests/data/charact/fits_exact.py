#!/usr/bin/env python3
"""Exact least-squares values of the fits of fits.txt, written to
fits_exact.txt: the fits solved with rational numbers (normal equations,
Gauss-Jordan elimination over fractions), so the expected values carry no
rounding of a floating-point decomposition.  Run from this folder:

    python3 fits_exact.py > fits_exact.txt

Output lines: "<section> <what> <x> <y> <value>" with 17 significant digits.
"""
from fractions import Fraction as F


def sections(path):
    out, name, rows = {}, None, []
    for line in open(path):
        text = line.split('!')[0].split()
        if not text:
            continue
        if name is None:
            name, rows = text[0], []
        elif text[0] == '/':
            out[name] = rows
            name = None
        else:
            rows.append([F(t) for t in text])
    return out


def solve(rows, values):
    n = len(rows[0])
    m = [[sum(r[i] * r[j] for r in rows) for j in range(n)] + [sum(r[i] * v for r, v in zip(rows, values))]
         for i in range(n)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [a - f * b for a, b in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def basis9(x, y):
    return [1, x, x * x, y, y * x, y * x * x, y * y, y * y * x, y * y * x * x]


def poly9(c, x, y):
    return sum(a * b for a, b in zip(c, basis9(x, y)))


def turbo(rows):
    speeds = rows[1]
    surge = rows[2]
    eff_rows, eff_vals, head_rows, head_vals = [], [], [], []
    for i, n in enumerate(speeds):
        for row in rows[3:]:
            h, q = row[1 + 2 * i], row[2 + 2 * i]
            if h == 0 or q == 0:
                continue
            eff_rows.append(basis9(n, q))
            eff_vals.append(row[0])
            head_vals.append(h)
    head_rows = list(eff_rows)
    for i, n in enumerate(speeds):
        head_rows.append(basis9(n, surge[2 * i + 1]))
        head_vals.append(surge[2 * i])
    return solve(eff_rows, eff_vals), solve(head_rows, head_vals), len(eff_rows), len(head_rows)


def show(*parts):
    # Coordinates as written, values with 17 significant digits.
    *head, value = parts
    print(' '.join(str(p) for p in head), '%.17g' % float(value))


s = sections('fits.txt')
points = ['6000 2.0', '7500 4.0', '9000 4.0', '8000 3.5', '9000 6.8', '6000 4.533', '7500 2.5']
for name in ('T1', 'T1Z'):
    eff, head, n_eff, n_head = turbo(s[name])
    show(name, 'rows', n_eff, n_head, 0)
    for point in points:
        n, q = (F(t) for t in point.split())
        show(name, 'eff', point, poly9(eff, n, q))
        show(name, 'had', point, poly9(head, n, q))

p = s['P1']
speeds = p[2]
rows, vals = [], []
for i, n in enumerate(speeds):
    for r in p[3:]:
        rows.append(basis9(n, r[0]))
        vals.append(r[1 + i])
pow_coef = solve(rows, vals)
for n, t in [(5000, -10), (6500, 15), (8000, 30), (7000, 20), (5000, 30), (8000, -10)]:
    show('P1', 'pow', n, t, poly9(pow_coef, F(n), F(t)) / 1000)
cons = solve([[1, x, x * x] for x in p[0]], p[1])
show('P1', 'consCoef', 0, 0, cons[0])
show('P1', 'consCoef', 1, 0, cons[1])
show('P1', 'consCoef', 2, 0, cons[2])
for x in (2500, 1000, 4000):
    show('P1', 'cons', x, 0, cons[0] + cons[1] * x + cons[2] * x * x)
