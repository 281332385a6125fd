"""numpy's view of rays against triangles, for tests and benchmarks that judge the program's
ray analysis: every triangle tested (Moeller and Trumbore, vectorised, in double precision),
a hit counting on an edge within 1e-8 and only in front of the ray's origin."""

import numpy as np


def hits(origin, direction, a, e1, e2):
    """The ray parameter of the hit on each triangle (corner a, edges e1 and e2, one row per
    triangle), infinity where the ray misses it or meets it behind its origin."""
    origin = np.asarray(origin, dtype=float)
    direction = np.asarray(direction, dtype=float)
    p = np.cross(direction, e2)
    det = np.einsum('ij,ij->i', e1, p)
    ok = np.abs(det) > 1e-12
    inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
    s = origin - a
    u = np.einsum('ij,ij->i', s, p) * inv
    q = np.cross(s, e1)
    v = (q @ direction) * inv
    t = np.einsum('ij,ij->i', e2, q) * inv
    return np.where(ok & (u > -1e-8) & (v > -1e-8) & (u + v < 1 + 1e-8) & (t > 0), t, np.inf)
