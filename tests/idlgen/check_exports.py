#!/usr/bin/env python3
"""Compares the exported functions of a shared library with the generator's manifests."""

import glob
import json
import os
import re
import subprocess
import sys


def exported(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", lib], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] not in ("T", "W"):
            continue
        names.add(re.sub(r"\(.*$", "", parts[2]))
    return names


def main(lib, gen_dir):
    want = set()
    for path in glob.glob(os.path.join(gen_dir, "*.json")):
        with open(path, encoding="utf-8") as fh:
            want.update(json.load(fh)["exports"])
    have = exported(lib)
    have = {n for n in have if not n.startswith("_") or n.startswith("__E2S_")}
    have.discard("idlgen_exports_anchor")
    missing, extra = sorted(want - have), sorted(have - want)
    for n in missing:
        print(f"missing export: {n}")
    for n in extra:
        print(f"unexpected export: {n}")
    print(f"{len(want)} exports in the manifests, {len(have)} in {os.path.basename(lib)}")
    return 1 if missing or extra or not want else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
