"""An independent evaluation of the level one source causes at one receiver.

Written from docs/noise-calculation.md alone, not from the program.

Usage: noise_section.py CASES.json
CASES.json: {"octaves": [[frequency, alphaISO, alphaBImSchV], ...], "cases": [case, ...]},
a case being {"source": [x, y, z], "hS": m, "tangent": [x, y], "length": m,
"values": [...], "guide": 0|1|2, "receiver": [x, y, z], "hR": m, "terrain": [[x, y, z], ...],
"hull": [[x, y, z], ...] or null, "water": m}. Prints one level per case and line.
"""

import json
import sys

import numpy as np

C = 340.0


def energy_sum(levels):
    levels = np.asarray(levels, dtype=float)
    with np.errstate(divide="ignore", over="ignore"):
        return 10.0 * np.log10(np.sum(np.power(10.0, levels / 10.0)))


def level(case, octaves):
    s0 = np.array(case["source"], float)
    r0 = np.array(case["receiver"], float)
    hs, hr, length = case["hS"], case["hR"], case["length"]
    values = np.array(case["values"], float)
    tangent = np.array(case["tangent"], float)
    terrain = np.array(case["terrain"], float).reshape(-1, 3)
    hull = np.array(case["hull"] or [], float).reshape(-1, 3)
    water = case["water"]
    everything = np.concatenate([s0, r0, [hs, hr, length, water], values, tangent,
                                 terrain.ravel(), hull.ravel()])
    if len(values) == 0 or not np.all(np.isfinite(everything)) or length <= 0:
        return 0.0

    plan = float(np.hypot(*(r0[:2] - s0[:2])))
    zs, zr = s0[2] + hs, r0[2] + hr
    r = float(np.hypot(plan, zr - zs))
    d = max(r, 1.0)
    u = (r0[:2] - s0[:2]) / plan if plan > 0 else np.zeros(2)

    def section(points):
        if plan <= 0 or len(points) == 0:
            return np.zeros((0, 2))
        st = (points[:, :2] - s0[:2]) @ u
        keep = (st > 0) & (st < plan)
        pts = np.column_stack([st[keep], points[keep, 2]])
        return pts[np.lexsort((pts[:, 1], pts[:, 0]))]

    def sight(st):
        return zs + (zr - zs) * st / plan

    # mean height
    if plan <= 0:
        hm = (hs + hr) / 2
    else:
        prof = np.vstack([[0.0, s0[2]], section(terrain), [plan, r0[2]]])
        gap = sight(prof[:, 0]) - prof[:, 1]
        hm = max(np.sum(np.diff(prof[:, 0]) * (gap[:-1] + gap[1:]) / 2) / plan, 0.0)

    agr = max(0.0, 4.8 - (2 * hm / d) * (17 + 300 / d))
    if plan > 0:
        agr *= 1 - min(max(water, 0.0), plan) / plan

    # edges: the upper convex chain from source to receiver over the hull's section points
    edges = []
    if plan > 0:
        chain = [np.array([0.0, zs])]
        for p in list(section(hull)) + [np.array([plan, zr])]:
            while len(chain) >= 2:
                a, b = chain[-2], chain[-1]
                cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
                if cross >= 0:
                    chain.pop()
                else:
                    break
            chain.append(np.asarray(p, float))
        edges = chain[1:-1]

    def dz(lam):
        if not edges:
            return 0.0
        sp, rp = np.array([0.0, zs]), np.array([plan, zr])
        dss = np.linalg.norm(edges[0] - sp)
        dsr = np.linalg.norm(rp - edges[-1])
        e = sum(np.linalg.norm(edges[i + 1] - edges[i]) for i in range(len(edges) - 1))
        z = dss + e + dsr - r
        if z <= 0:
            return 0.0
        kmet = np.exp(-(1 / 2000) * np.sqrt(dss * dsr * r / (2 * z)))
        c3 = 1.0 if len(edges) == 1 else (1 + (5 * lam / e) ** 2) / (1 / 3 + (5 * lam / e) ** 2)
        value = 10 * np.log10(3 + (20 / lam) * c3 * z * kmet)
        return min(value, 20.0 if len(edges) == 1 else 25.0)

    def g(freq):
        return max(agr, dz(C / freq))

    def alpha(column, freq):
        for row in octaves:
            if row[0] == freq:
                return row[column]
        return 0.0

    adiv = 20 * np.log10(d) + 11
    lterm = 10 * np.log10(length)
    guide = case["guide"]
    if guide == 0:
        result = energy_sum(values) + lterm - adiv - alpha(1, 500.0) * d / 1000 - g(500.0)
    elif guide == 1:
        result = energy_sum(values) + lterm + 11.2 - 20 * np.log10(d) - d / 200 - g(500.0)
    else:
        if len(values) == len(octaves) and len(octaves) > 0:
            bands = [(row[0], row[2]) for row in octaves]
            vals = list(values)
        else:
            bands = [(500.0, alpha(2, 500.0))]
            vals = [energy_sum(values)]
        tl = np.hypot(*tangent)
        if tl <= 0 or plan <= 0:
            di = 0.0
        else:
            sin_delta = (tangent[0] * u[1] - tangent[1] * u[0]) / tl
            di = 10 * np.log10(0.22 + 1.27 * sin_delta ** 2)
        result = energy_sum([v + lterm + di - adiv - a * d / 1000 - g(f) for (f, a), v in zip(bands, vals)])
    return float(result) if np.isfinite(result) else 0.0


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    for case in data["cases"]:
        print(repr(level(case, data["octaves"])))


if __name__ == "__main__":
    main()
