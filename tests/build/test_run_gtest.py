"""The test runner (tests/support/run_gtest.py): each binary gets private folders, its temporary
folder included, that are gone after it; a shared memory block left behind under the binary's
runtime folder fails the binary and is removed; so does a process left running, in the binary's
session or gone off on its own, which is named and stopped."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

RUNNER = os.path.join(os.path.dirname(__file__), "..", "support", "run_gtest.py")
spec = importlib.util.spec_from_file_location("run_gtest", RUNNER)
run_gtest = importlib.util.module_from_spec(spec)
spec.loader.exec_module(run_gtest)

# Stands in for a test binary: one passing case; writes where its folders are, then does what
# its first argument says.
FAKE = """#!/usr/bin/env python3
import os, sys
sys.path.insert(0, {support!r})
import run_gtest
print("[ RUN      ] Fake.Case", flush=True)
with open(sys.argv[1], "w") as f:
    f.write(os.environ["TMPDIR"] + "\\n" + os.environ["XDG_RUNTIME_DIR"] + "\\n")
with open(os.path.join(os.environ["TMPDIR"], "left.html"), "w") as f:
    f.write("x")
if sys.argv[2] == "block":
    with open(os.path.join("/dev/shm", "VelmRunnerTest" + run_gtest.runtime_tag(os.environ["XDG_RUNTIME_DIR"])), "w") as f:
        f.write("x")
if sys.argv[2] in ("child", "daemon"):
    import subprocess
    # "daemon" leaves the binary's session; both hold its output open.
    subprocess.Popen(["sleep", "300"], start_new_session=sys.argv[2] == "daemon")
print("[       OK ] Fake.Case (0 ms)")
print("[==========] 1 test from 1 test suite ran. (0 ms total)")
"""


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="velm-runner-test-")
        self.fake = os.path.join(self.tmp, "fake_test")
        with open(self.fake, "w") as f:
            f.write(FAKE.format(support=os.path.dirname(os.path.abspath(RUNNER))))
        os.chmod(self.fake, 0o755)
        self.seen = os.path.join(self.tmp, "seen")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.tmp])

    def run_fake(self, mode):
        p = subprocess.run([sys.executable, RUNNER, "60", self.fake, self.seen, mode],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        with open(self.seen) as f:
            tmpdir, runtime = f.read().split()
        return p, tmpdir, runtime

    def test_the_temporary_folder_is_private_and_gone_afterwards(self):
        p, tmpdir, runtime = self.run_fake("clean")
        self.assertEqual(p.returncode, 0, p.stdout)
        self.assertEqual(os.path.dirname(tmpdir), os.path.dirname(runtime))
        self.assertNotEqual(os.path.realpath(tmpdir), os.path.realpath(tempfile.gettempdir()))
        self.assertFalse(os.path.exists(os.path.dirname(tmpdir)))

    def test_a_shared_memory_block_left_behind_fails_the_binary_and_is_removed(self):
        if not os.path.isdir(run_gtest.SHM):
            self.skipTest("no /dev/shm")
        p, _, runtime = self.run_fake("block")
        self.assertNotEqual(p.returncode, 0, p.stdout)
        name = "VelmRunnerTest" + run_gtest.runtime_tag(runtime)
        self.assertIn("left shared memory blocks behind: " + name, p.stdout)
        self.assertFalse(os.path.exists(os.path.join(run_gtest.SHM, name)))

    def test_a_process_left_behind_fails_the_binary_with_its_name_and_is_stopped(self):
        for mode in ("child", "daemon"):
            with self.subTest(mode=mode):
                p, tmpdir, _ = self.run_fake(mode)
                self.assertNotEqual(p.returncode, 0, p.stdout)
                self.assertIn("left processes behind: sleep (sleep 300)", p.stdout)
                marker = f"TMPDIR={tmpdir}".encode()
                left = subprocess.run(["pgrep", "-x", "sleep"], stdout=subprocess.PIPE, text=True).stdout
                for pid in left.split():
                    try:
                        with open(f"/proc/{pid}/environ", "rb") as f:
                            self.assertNotIn(marker, f.read().split(b"\0"))
                    except OSError:
                        pass


if __name__ == "__main__":
    unittest.main()
