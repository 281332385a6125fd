#!/usr/bin/python3
"""Times SQLite on the data of src/environments/rules/UvxPMEnvironmentRule_bench.cpp: 1,000,000
attribute lines and 30 rules, each line going to the first rule that holds. SQLite counts each
rule's lines with a WHERE clause (the rule holds, no earlier one does); the counts printed
equal the benchmark's. The rules' words join strictly from left to right, which the clauses
spell out with brackets; texts compare without regard to ASCII case, as the rules do."""

import os
import sqlite3
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402

LINES = 1000000
RULES = 30
USES = ["Forest", "Meadow", "Water", "Road", "Rail", "Field", "Town", "Park", "Heath", "Marsh"]


def clause(k):
    use = USES[k % 10]
    if k % 3 == 0:
        return f"(USE = '{use}' COLLATE NOCASE AND CLASS >= {10 + k})"
    if k % 3 == 1:
        return f"(CLASS < {2 + k // 3} OR HEIGHT > {97 - k}.5)"
    return f"((USE <> '{use}' COLLATE NOCASE AND HEIGHT <= {k}.25) OR CLASS = {k})"


random = Sequence()
rows = []
for _ in range(LINES):
    use = USES[int(random.next() * 10)]
    cls = 1 + int(random.next() * 50)
    height = int(random.next() * 1000) / 10
    rows.append((use, cls, height))
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE lines (USE TEXT, CLASS INTEGER, HEIGHT REAL)")
db.executemany("INSERT INTO lines VALUES (?, ?, ?)", rows)
db.commit()

clauses = [clause(k) for k in range(RULES)]
best = best_cpu = None
for _ in range(3):
    start, start_cpu = time.perf_counter(), time.process_time()
    counts = []
    for k in range(RULES):
        earlier = " OR ".join(clauses[:k]) or "0"
        counts.append(db.execute(f"SELECT COUNT(*) FROM lines WHERE {clauses[k]} AND NOT ({earlier})").fetchone()[0])
    counts.append(db.execute(f"SELECT COUNT(*) FROM lines WHERE NOT ({' OR '.join(clauses)})").fetchone()[0])
    elapsed, cpu = time.perf_counter() - start, time.process_time() - start_cpu
    best = elapsed if best is None else min(best, elapsed)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
print(f"sqlite3 {sqlite3.sqlite_version}, 30 counts over {LINES:,} lines: {best * 1000:.1f} ms wall, "
      f"{best_cpu * 1000:.1f} ms CPU")
print("counts " + " ".join(str(c) for c in counts))

# The same in one pass: the first clause that holds names the line's rule.
case = "CASE " + " ".join(f"WHEN {c} THEN {k}" for k, c in enumerate(clauses)) + f" ELSE {RULES} END"
best = best_cpu = None
for _ in range(3):
    start, start_cpu = time.perf_counter(), time.process_time()
    grouped = dict(db.execute(f"SELECT {case} AS rule, COUNT(*) FROM lines GROUP BY rule").fetchall())
    elapsed, cpu = time.perf_counter() - start, time.process_time() - start_cpu
    best = elapsed if best is None else min(best, elapsed)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
assert [grouped.get(k, 0) for k in range(RULES + 1)] == counts
print(f"sqlite3, one CASE over {LINES:,} lines: {best * 1000:.1f} ms wall, {best_cpu * 1000:.1f} ms CPU")
