#!/usr/bin/env python3
"""The exported functions of libVelmUILibA.so are exactly the generated ones (manifests) and the
hand-written list."""

import glob
import json
import os
import re
import subprocess
import sys


# Exports whose names begin with an underscore as the system's interface spells them.
UNDERSCORED = {"_NotifyLogout", "_DMC_CompilerFree"}


def exported(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", "-C", lib], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] not in ("T", "W", "D", "B", "R", "V"):
            continue
        name = re.sub(r"\(.*$", "", parts[2])
        if name.startswith("_") and not name.startswith("__E2S_") and name not in UNDERSCORED:
            continue  # run-time support of the tool chain
        names.add(name)
    return names


def main(lib, gen_dir, *listings):
    want = set()
    for path in glob.glob(os.path.join(gen_dir, "*.json")):
        with open(path, encoding="utf-8") as fh:
            m = json.load(fh)
            want.update(m["exports"])
            want.update(m.get("library_exports", []))
    for listing in listings:
        with open(listing, encoding="utf-8") as fh:
            for line in fh:
                line = line.strip()
                if line and not line.startswith("#"):
                    want.add(line)
    have = exported(lib)
    missing, extra = sorted(want - have), sorted(have - want)
    for n in missing:
        print(f"missing export: {n}")
    for n in extra:
        print(f"unexpected export: {n}")
    print(f"{len(want)} expected exports, {len(have)} in {os.path.basename(lib)}")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
