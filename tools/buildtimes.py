#!/usr/bin/env python3
"""Where a build's time went, from ninja's log.

    tools/buildtimes.py build/dev [--top N]

Reads <build>/.ninja_log (the last run of each output), groups the steps by kind (compile, link,
generate, other) and by target (the CMakeFiles/<target>.dir folder, or the output's folder), and
prints the step-seconds of each: the CPU a cold build spends there, whatever the parallelism.
"""
import argparse
import collections
import os
import re
import sys


def read_log(path):
    steps = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        header = f.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{path}: not a ninja log")
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 4:
                continue
            start, end, output, command = int(parts[0]), int(parts[1]), parts[3], parts[4]
            steps[output] = (start, end, command)  # a later line of an output replaces an earlier
    # A step with several outputs has a line for each: keep one, under its first output.
    seen = {}
    for output, (start, end, command) in sorted(steps.items()):
        seen.setdefault((start, end, command), (output, start, end))
    return {output: (start, end) for output, start, end in seen.values()}


def kind_of(output):
    if output.endswith((".o", ".obj", ".gch", ".pch")):
        return "compile"
    if re.search(r"(\.so(\.\d+)*|\.plg|\.a)$", output) or "/" not in output or \
            os.path.basename(output).startswith(("fuzz_",)) or re.search(r"/[A-Za-z0-9_-]+$", output):
        if output.endswith(".a"):
            return "archive"
        return "link"
    if output.endswith((".h", ".cpp", ".json", ".qrc", ".d", ".stamp")) or "autogen" in output:
        return "generate"
    return "other"


def target_of(output):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
    if m:
        return m.group(1)
    return os.path.basename(output)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--top", type=int, default=25)
    args = ap.parse_args()
    steps = read_log(os.path.join(args.build, ".ninja_log"))
    if not steps:
        sys.exit("no steps")
    by_kind = collections.Counter()
    count_kind = collections.Counter()
    by_target = collections.Counter()
    first = min(s for s, _ in steps.values())
    last = max(e for _, e in steps.values())
    for output, (start, end) in steps.items():
        secs = (end - start) / 1000.0
        k = kind_of(output)
        by_kind[k] += secs
        count_kind[k] += 1
        by_target[(k, target_of(output))] += secs
    total = sum(by_kind.values())
    print(f"{len(steps)} steps, {total:.0f} step-seconds, {(last - first) / 1000.0:.0f} s wall")
    for k, secs in by_kind.most_common():
        print(f"  {k:9s} {count_kind[k]:5d} steps {secs:8.0f} s  {100 * secs / total:5.1f} %")
    print(f"top {args.top} targets:")
    for (k, t), secs in by_target.most_common(args.top):
        print(f"  {secs:7.0f} s  {k:8s} {t}")


if __name__ == "__main__":
    main()
