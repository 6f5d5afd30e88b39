#!/usr/bin/env python3
"""Generates fxkernels/fx_colorpreset_table.cpp, the built-in colour-preset table.

The look is fixed by a few nodes: the grey diagonal and five primaries. Every other
node comes from a smooth model fitted to them:
  out(x) = D(L) + A (x - L) + s(x) * sum_p w_p exp(-|x - p|^2 / sigma^2)
where L is the luma of the input x, D the grey curve through the diagonal (monotone
cubic per channel), A a 3 x 3 chroma matrix fitted to the primaries by least squares,
and the last term a smooth correction that vanishes on the greys (s is the input's
chroma spread) and makes each primary exact. The given nodes are then stored as
given. Deterministic: standard library only.

Usage: gen_colorpreset_table.py [output.cpp]
       gen_colorpreset_table.py --check   (fails when the checked-in file differs)
"""

import math
import os
import sys

N = 17
STEP = 16

# Grey diagonal: input level 16 n -> output (B, G, R).
DIAGONAL = [
    (0, 0, 0), (5, 8, 12), (11, 17, 22), (15, 26, 34), (20, 42, 40), (32, 66, 59),
    (51, 98, 82), (65, 127, 97), (100, 150, 126), (144, 178, 154), (181, 200, 183),
    (211, 221, 205), (230, 236, 217), (242, 247, 232), (249, 252, 236), (252, 255, 246),
    (255, 255, 255),
]

# Primaries: node (i, j, k) along (B, G, R) -> output (B, G, R).
PRIMARIES = {
    (0, 0, 8): (12, 11, 121),
    (0, 0, 16): (21, 70, 246),
    (0, 8, 0): (1, 115, 22),
    (8, 0, 0): (60, 9, 0),
    (16, 0, 0): (223, 37, 0),
}

# Pure red 255 must come out as (20, 69, 245): the kernel blends nodes (0, 0, 15) and
# (0, 0, 16) as 1 : 15, which bounds node (0, 0, 15) to B 5..20, G 54..69, R 230..245.
# The model alone gives R 227 there (its red axis is convex); this anchor gives the
# red axis a shoulder. Anchors steer the correction but are stored as modelled.
ANCHORS = {
    (0, 0, 15): (13, 62, 238),
}

SIGMA = 4.0  # correction radius, in nodes


def luma(b, g, r):
    return (117 * b + 601 * g + 306 * r) / 1024.0


def pchip_slopes(xs, ys):
    """Fritsch-Carlson slopes of a monotone cubic through (xs, ys)."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = d[0], d[-1]
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
    return m


class GreyCurve:
    def __init__(self, channel):
        self.xs = [float(STEP * n) for n in range(N)]
        self.ys = [float(DIAGONAL[n][channel]) for n in range(N)]
        self.ms = pchip_slopes(self.xs, self.ys)

    def __call__(self, x):
        x = min(max(x, 0.0), self.xs[-1])
        i = min(int(x // STEP), N - 2)
        h = self.xs[i + 1] - self.xs[i]
        t = (x - self.xs[i]) / h
        h00 = (1 + 2 * t) * (1 - t) ** 2
        h10 = t * (1 - t) ** 2
        h01 = t * t * (3 - 2 * t)
        h11 = t * t * (t - 1)
        return (h00 * self.ys[i] + h10 * h * self.ms[i] + h01 * self.ys[i + 1] +
                h11 * h * self.ms[i + 1])


CURVES = [GreyCurve(c) for c in range(3)]


def solve(a, b):
    """Gaussian elimination with partial pivoting; a is n x n, b has n rows of columns."""
    n = len(a)
    m = [list(a[i]) + list(b[i]) for i in range(n)]
    cols = len(m[0])
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, cols):
                    m[r][k] -= f * m[c][k]
    return [[m[i][k] / m[i][i] for k in range(n, cols)] for i in range(n)]


def node_input(i, j, k):
    return (STEP * i, STEP * j, STEP * k)


def base_and_offset(x):
    level = luma(*x)
    grey = [CURVES[c](level) for c in range(3)]
    offset = [x[c] - level for c in range(3)]
    return grey, offset


def fit_chroma_matrix():
    """A (rows: output B, G, R) minimising the primaries' error, lightly regularised."""
    rows = []
    for node, target in sorted(PRIMARIES.items()):
        grey, offset = base_and_offset(node_input(*node))
        rows.append((offset, [target[c] - grey[c] for c in range(3)]))
    ata = [[sum(o[p] * o[q] for o, _ in rows) for q in range(3)] for p in range(3)]
    ridge = 1e-6 * (ata[0][0] + ata[1][1] + ata[2][2])
    for p in range(3):
        ata[p][p] += ridge
    atb = [[sum(o[p] * t[c] for o, t in rows) for c in range(3)] for p in range(3)]
    sol = solve(ata, atb)  # sol[p][c]
    return [[sol[p][c] for p in range(3)] for c in range(3)]


def spread(x):
    return (max(x) - min(x)) / 256.0


def kernel(a, b):
    d2 = sum((a[c] - b[c]) ** 2 for c in range(3))
    return math.exp(-d2 / (SIGMA * SIGMA))


def model():
    a = fit_chroma_matrix()
    targets = dict(PRIMARIES)
    targets.update(ANCHORS)
    centres = sorted(targets)

    def smooth(node):
        x = node_input(*node)
        grey, offset = base_and_offset(x)
        return [grey[c] + sum(a[c][p] * offset[p] for p in range(3)) for c in range(3)]

    # Correction weights: s(x_q) sum_p w_p phi(x_q, p) = residual at each centre q.
    phi = [[spread(node_input(*q)) * kernel(q, p) for p in centres] for q in centres]
    residual = [[targets[q][c] - smooth(q)[c] for c in range(3)] for q in centres]
    w = solve(phi, residual)

    def value(node):
        s = spread(node_input(*node))
        base = smooth(node)
        return [base[c] + s * sum(w[n][c] * kernel(node, p) for n, p in enumerate(centres))
                for c in range(3)]

    return value


def build():
    value = model()
    planes = [[0] * (N * N * N) for _ in range(3)]
    for k in range(N):
        for j in range(N):
            for i in range(N):
                idx = i + N * j + N * N * k
                if i == j == k:
                    out = DIAGONAL[i]
                elif (i, j, k) in PRIMARIES:
                    out = PRIMARIES[(i, j, k)]
                else:
                    out = [min(255, max(0, int(math.floor(v + 0.5)))) for v in value((i, j, k))]
                for c in range(3):
                    planes[c][idx] = out[c]
    return planes


def lookup(planes, b, g, r):
    """The kernel's trilinear lookup, for checking the worked values."""
    fb, fg, fr = b & 15, g & 15, r & 15
    i, j, k = b >> 4, g >> 4, r >> 4
    out = []
    for plane in planes:
        s = 0
        for di, wi in ((0, 16 - fb), (1, fb)):
            for dj, wj in ((0, 16 - fg), (1, fg)):
                for dk, wk in ((0, 16 - fr), (1, fr)):
                    s += plane[(i + di) + N * (j + dj) + N * N * (k + dk)] * wi * wj * wk
        out.append(s >> 12)
    return tuple(out)


def check(planes):
    expected = {
        (0, 0, 0): (0, 0, 0),
        (255, 255, 255): (254, 254, 254),
        (128, 128, 128): (100, 150, 126),
        (0, 0, 255): (20, 69, 245),
    }
    for bgr, want in expected.items():
        got = lookup(planes, *bgr)
        if got != want:
            raise SystemExit("lookup of %s gives %s, not %s" % (bgr, got, want))


def render(planes):
    lines = [
        "// Generated by scripts/gen_colorpreset_table.py; do not edit.",
        '#include "fx_color.h"',
        "",
        "const uint8_t fx_color_preset_table[FX_PRESET_TABLE_SIZE] = {",
    ]
    for c, plane in enumerate(planes):
        lines.append("    // plane %d: output %s" % (c, "BGR"[c]))
        for start in range(0, len(plane), 17):
            lines.append("    " + ", ".join("%d" % v for v in plane[start:start + 17]) + ",")
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "fxkernels", "fx_colorpreset_table.cpp")
    planes = build()
    check(planes)
    text = render(planes)
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(default) as f:
            if f.read() != text:
                raise SystemExit("fx_colorpreset_table.cpp differs from its generator")
        return
    path = sys.argv[1] if len(sys.argv) > 1 else default
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
