#!/usr/bin/env python3
"""Runs one libFuzzer target for a bounded time on a copy of its seed corpus, for ctest.

usage: run_fuzz.py SECONDS BINARY [CORPUS_DIR]

VELM_FUZZ_PRELOAD names a library the target is started with (LD_PRELOAD). Prints the target's last status line (runs, coverage, features, corpus) on success and the tail of
its output on failure (a crash, a leak, a sanitizer report, a timeout of one input).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_gtest import private_home, remove_home  # noqa: E402

DONE = re.compile(r"^#(\d+)\s+DONE\s+(.*)$")


def main():
    seconds, binary = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) > 3 else ""
    home, env = private_home(binary)  # per-user folders of its own, as every test has
    env["VELM_DEBUG_GROUPS"] = "off"
    # The sanitizer runtime a target shares with our shared libraries, loaded ahead of the rest.
    if os.environ.get("VELM_FUZZ_PRELOAD"):
        env["LD_PRELOAD"] = os.environ["VELM_FUZZ_PRELOAD"]
    with tempfile.TemporaryDirectory(prefix="velm-fuzz-") as work:
        if corpus and os.path.isdir(corpus):
            shutil.copytree(corpus, work, dirs_exist_ok=True)
        run = subprocess.run(
            [binary, f"-max_total_time={seconds}", "-timeout=10", "-rss_limit_mb=2048",
             "-print_final_stats=0", work],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
            cwd=work)
    remove_home(home)
    out = run.stdout.decode("utf-8", "replace").splitlines()
    name = os.path.basename(binary)
    if run.returncode != 0:
        print(f"{name} failed ({run.returncode}):")
        print("\n".join(out[-80:]))
        return 1
    done = [m for m in (DONE.match(line) for line in out) if m]
    print(f"{name}: {done[-1].group(1)} runs, {done[-1].group(2)}" if done else f"{name}: done")
    return 0


if __name__ == "__main__":
    sys.exit(main())
