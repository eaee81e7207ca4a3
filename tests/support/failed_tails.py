#!/usr/bin/env python3
"""Prints, for each test of a ctest run that failed, its failing cases and the last lines of each
failing case's output (of the whole output when no case is named), so that the end of a long log
holds the cause.

usage: failed_tails.py BUILD_DIR [LINES]

Reads BUILD_DIR/Testing/Temporary/LastTestsFailed.log (the failed tests' names) and LastTest.log
(every test's output) of the last run.
"""
import os
import re
import sys

CASE = re.compile(r"^\[  FAILED  \] (\S+?)(?: \(\d+ ms\))?$")
HEAD = re.compile(r"^\d+/\d+ Test: (\S+)$")


def outputs(log):
    """Each test's output in the log: name -> list of lines."""
    found, name, lines, inside = {}, None, [], False
    with open(log, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            m = HEAD.match(line)
            if m:
                name, lines, inside = m.group(1), [], False
            elif name and line == "Output:":
                inside = True
            elif name and inside and line == "<end of output>":
                found[name] = lines[1:] if lines and set(lines[0]) == {"-"} else lines
                name, inside = None, False
            elif inside:
                lines.append(line)
    return found


def case_block(lines, case):
    """The lines of one case, from its start to its failure."""
    start = f"[ RUN      ] {case}"
    for i, l in enumerate(lines):
        if l == start:
            for j in range(i + 1, len(lines)):
                m = CASE.match(lines[j])
                if m and m.group(1) == case:
                    return lines[i:j + 1]
            return lines[i:]
    return []


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    temp = os.path.join(build, "Testing", "Temporary")
    failed_log = os.path.join(temp, "LastTestsFailed.log")
    if not os.path.isfile(failed_log):
        return 0
    with open(failed_log, encoding="utf-8", errors="replace") as f:
        failed = [l.strip().split(":", 1)[-1] for l in f if l.strip()]
    found = outputs(os.path.join(temp, "LastTest.log")) if os.path.isfile(os.path.join(temp, "LastTest.log")) else {}
    for name in failed:
        lines = found.get(name, [])
        cases = []
        for l in lines:
            m = CASE.match(l)
            if m and m.group(1) not in cases:
                cases.append(m.group(1))
        print(f"-- {name}: " + (", ".join(cases) if cases else "no failing case named (a crash, a timeout or a check of the runner)"))
        blocks = [case_block(lines, c) for c in cases]
        blocks = [b for b in blocks if b] or [lines]
        for block in blocks:
            for l in block[-count:]:
                print(f"   {l}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
