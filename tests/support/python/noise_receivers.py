"""The level of each receiver as the sum of its sources' shares.

Each share is the level noise_section.py gives for one source subsection; shares of 0 dB or
less add nothing, and a receiver without any share has level 0.

Usage: noise_receivers.py RECEIVERS.json
RECEIVERS.json: {"octaves": [...], "receivers": [[case, ...], ...]} with octaves and cases as
noise_section.py reads them. Prints one level per receiver and line.
"""

import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noise_section import level  # noqa: E402


def receiver_level(cases, octaves):
    shares = np.array([level(case, octaves) for case in cases], dtype=float)
    shares = shares[shares > 0]
    total = np.sum(np.power(10.0, 0.1 * shares))
    return float(10.0 * np.log10(total)) if total > 1e-8 else 0.0


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    for cases in data["receivers"]:
        print(repr(receiver_level(cases, data["octaves"])))


if __name__ == "__main__":
    main()
