#!/usr/bin/env python3
"""Runs one GoogleTest binary (all its cases in one process) for ctest.

usage: run_gtest.py CASE_TIMEOUT_SECONDS BINARY [ARGS...]

Passing cases' output is dropped; on failure the output that matters is printed: what came
before the first case, every case that failed or never finished (a crash, a sanitizer report),
and everything after the last case (the summary, leak reports). A case that runs longer than
CASE_TIMEOUT_SECONDS stops the binary and is reported by name.

The binary runs with per-user folders of its own (XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME,
XDG_CACHE_HOME and a 0700 XDG_RUNTIME_DIR in a fresh temporary folder, removed afterwards), so a
test never reads or writes the files of the user who runs it, and a TMPDIR of its own there too,
so what its processes leave in their temporary folder goes with it. A binary that leaves a named
shared memory block of its runtime folder in /dev/shm (the crash reporter's blocks are named
after it) fails, and the block is removed; so does a binary whose session still holds a running
process a few seconds after it ended (velmsim, a peer, a host process): the process is named and
stopped.

With VELM_TEST_CASE_LOG set to a file, each finished case appends a line to it: the binary, the
case and its time in milliseconds as the case reports it (for finding the slow ones).
"""
import os
import re
import selectors
import shutil
import stat
import signal
import subprocess
import sys
import tempfile
import time

RUN = re.compile(r"^\[ RUN      \] (\S+)")
END = re.compile(r"^\[ {7}(OK|FAILED|SKIPPED) \] (\S+)(?: .*\((\d+) ms\))?")
SUMMARY = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran")


XDG_FOLDERS = {"XDG_CONFIG_HOME": "config", "XDG_STATE_HOME": "state", "XDG_DATA_HOME": "data",
               "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "runtime", "TMPDIR": "tmp"}
SHM = "/dev/shm"


def runtime_tag(runtime_dir):
    """The tag of the shared memory names of a runtime folder: '.<uid>.<FNV-1a of its velm folder>'
    (crashreporter/agent/CrashNames.cpp)."""
    h = 2166136261
    for c in (runtime_dir + "/velm").encode():
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return f".{os.getuid()}.{h:08x}"


def leftover_blocks(tag):
    """The shared memory blocks in /dev/shm named with the tag."""
    try:
        return sorted(n for n in os.listdir(SHM) if n.endswith(tag))
    except OSError:
        return []


def private_home(binary):
    """A fresh folder with the per-user folders of one binary; its path and the environment."""
    # A short path (not below an inherited TMPDIR): local sockets of the tests' processes live
    # below it, and a socket's path has 108 bytes at most.
    root = tempfile.mkdtemp(prefix="vt-", dir="/tmp" if os.path.isdir("/tmp") else None)
    env = dict(os.environ)
    for var, name in XDG_FOLDERS.items():
        path = os.path.join(root, name)
        os.mkdir(path, 0o700)
        env[var] = path
    return root, env


def remove_home(root):
    """Removes the folder, even where a test left a part of it read-only."""
    def writable(func, path, _exc):
        for p in (os.path.dirname(path), path):
            try:
                os.chmod(p, os.lstat(p).st_mode | stat.S_IRWXU)
            except OSError:
                pass
        try:
            func(path)
        except OSError:
            pass
    shutil.rmtree(root, onerror=writable)


def session_members(sid, marker):
    """The live processes of a session, or started below it and gone off on their own (their
    environment holds the marker), zombies left out: pid -> name and command line."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat_line = f.read().decode("utf-8", "replace")
            # The name stands in parentheses and may hold blanks: the fields follow the last ")".
            name = stat_line[stat_line.index("(") + 1:stat_line.rindex(")")]
            fields = stat_line[stat_line.rindex(")") + 2:].split()
            if fields[0] == "Z" or int(entry) == os.getpid():
                continue
            if int(fields[3]) != sid:
                try:
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if marker not in f.read().split(b"\0"):
                            continue
                except OSError:
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            found[int(entry)] = f"{name} ({cmdline[:120]})" if cmdline else name
        except (OSError, ValueError, IndexError):
            continue
    return found


def leftover_processes(sid, marker, grace=10.0):
    """What of the binary's session still runs once it has ended (given a few seconds to end):
    those processes are stopped and named."""
    deadline = time.monotonic() + grace
    left = session_members(sid, marker)
    while left and time.monotonic() < deadline:
        time.sleep(0.2)
        left = session_members(sid, marker)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return sorted(left.values())


def main():
    case_timeout = float(sys.argv[1])
    command = sys.argv[2:]
    home, env = private_home(command[0])
    tag = runtime_tag(env["XDG_RUNTIME_DIR"])
    left = []
    try:
        code, sid = run(case_timeout, command, env)
        left = leftover_processes(sid, f"TMPDIR={env['TMPDIR']}".encode())
    finally:
        blocks = leftover_blocks(tag)
        for name in blocks:
            try:
                os.unlink(os.path.join(SHM, name))
            except OSError:
                pass
        remove_home(home)
    if blocks:
        print(f"*** {os.path.basename(command[0])} left shared memory blocks behind: {' '.join(blocks)}")
        code = code or 1
    if left:
        print(f"*** {os.path.basename(command[0])} left processes behind: {'; '.join(left)}")
        code = code or 1
    return code


def run(case_timeout, command, env):
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True, env=env)

    def stop_child(signum, frame):
        try:
            os.killpg(child.pid, signal.SIGKILL)
        finally:
            sys.exit(128 + signum)
    signal.signal(signal.SIGTERM, stop_child)
    signal.signal(signal.SIGINT, stop_child)

    kept = []          # output outside passing cases
    section = None     # lines of the running case
    running = None     # its name
    started = time.monotonic()
    timed_out = None
    after_summary = False
    case_log = os.environ.get("VELM_TEST_CASE_LOG")
    times = []

    sel = selectors.DefaultSelector()
    sel.register(child.stdout, selectors.EVENT_READ)
    pending = b""
    eof = False
    while not eof:
        left = case_timeout - (time.monotonic() - started)
        if left <= 0:
            timed_out = running or "(outside any case)"
            os.killpg(child.pid, signal.SIGKILL)
            break
        if not sel.select(timeout=min(left, 0.5)):
            # Ended, with nothing more to read: a process it left may hold the pipe open.
            if child.poll() is not None:
                break
            continue
        chunk = os.read(child.stdout.fileno(), 65536)
        if not chunk:
            eof = True
            chunk = b"\n" if pending else b""
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            if after_summary:
                kept.append(line)
                continue
            m = RUN.match(line)
            if m:
                if section is not None:          # a case that never ended: keep it
                    kept.extend(section)
                running, section = m.group(1), [line]
                started = time.monotonic()
                continue
            if section is not None:
                section.append(line)
                m = END.match(line)
                if m and m.group(2) == running:
                    if case_log and m.group(3):
                        times.append(f"{os.path.basename(command[0])} {running} {m.group(3)}\n")
                    if m.group(1) == "FAILED":
                        kept.extend(section)
                    running, section = None, None
                    started = time.monotonic()
                continue
            if SUMMARY.match(line):
                after_summary = True
            kept.append(line)
    if section is not None:
        kept.extend(section)
    code = child.wait()
    if case_log and times:
        with open(case_log, "a") as f:
            f.write("".join(times))

    if timed_out is not None:
        kept.append(f"*** {os.path.basename(command[0])}: case {timed_out} ran longer than "
                    f"{case_timeout:g} s and was stopped")
        code = code or 1
    elif code < 0:
        kept.append(f"*** {os.path.basename(command[0])} ended by signal {-code}")
    if code != 0:
        sys.stdout.write("\n".join(kept) + "\n")
    else:
        sys.stdout.write("\n".join(line for line in kept if line.startswith("[")) + "\n")
    sys.stdout.flush()
    return (1 if code < 0 else min(code, 255)), child.pid


if __name__ == "__main__":
    sys.exit(main())
