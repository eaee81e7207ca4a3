"""The compiler launcher (cmake/ccache-launch.sh): two checkouts at different paths key the units
using a precompiled header alike exactly when the header means the same, and never share the
header's own compile."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LAUNCHER = os.path.join(os.path.dirname(__file__), "..", "..", "cmake", "ccache-launch.sh")
COMPILER = os.environ.get("VELM_TEST_CXX") or shutil.which("clang++")

# Stands in for ccache: records the environment it was given and the arguments, then compiles.
FAKE_CCACHE = """#!/bin/sh
{ echo "BASEDIR=${CCACHE_BASEDIR-unset}"; echo "EXTSUM=${CCACHE_PCH_EXTSUM-unset}"; printf '%s\\n' "$@"; } > "$FAKE_LOG"
exec "$@"
"""

# The macro is used by the unit only: the header's own code reads the same whatever its value.
HEADER = """#pragma once
#define VELM_PROBE_VALUE {value}
inline int probe() {{ return 7; }}
"""


@unittest.skipUnless(COMPILER, "needs clang++")
class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.ccache = os.path.join(self.tmp, "fake-ccache")
        with open(self.ccache, "w") as f:
            f.write(FAKE_CCACHE)
        os.chmod(self.ccache, 0o755)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def checkout(self, name, value=1):
        root = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(root, "cmake"))
        os.makedirs(os.path.join(root, "inc"))
        os.makedirs(os.path.join(root, "build", "pch"))
        shutil.copy(LAUNCHER, os.path.join(root, "cmake", "ccache-launch.sh"))
        self.write_header(root, value)
        build = os.path.join(root, "build")
        with open(os.path.join(build, "pch", "wrap.hxx"), "w") as f:
            f.write("#include <probe.h>\n")
        open(os.path.join(build, "pch", "wrap.hxx.cxx"), "w").close()
        with open(os.path.join(root, "unit.cpp"), "w") as f:
            f.write("int use() { return probe() + VELM_PROBE_VALUE; }\n")
        return root

    def write_header(self, root, value):
        with open(os.path.join(root, "inc", "probe.h"), "w") as f:
            f.write(HEADER.format(value=value))

    def run_launcher(self, root, args):
        build = os.path.join(root, "build")
        log = os.path.join(self.tmp, "fake.log")
        env = dict(os.environ, FAKE_LOG=log, CCACHE_BASEDIR=root)
        proc = subprocess.run([os.path.join(root, "cmake", "ccache-launch.sh"), self.ccache, COMPILER] + args,
                              cwd=build, env=env, capture_output=True, text=True)
        with open(log) as f:
            seen = f.read().splitlines()
        return proc, seen

    def build_pch(self, root, extra=()):
        build = os.path.join(root, "build")
        args = ["-I" + os.path.join(root, "inc"), "-std=c++20", *extra, "-Xclang", "-emit-pch",
                "-Xclang", "-include", "-Xclang", os.path.join(build, "pch", "wrap.hxx"), "-x", "c++-header",
                "-o", "pch/wrap.hxx.pch", "-c", os.path.join(build, "pch", "wrap.hxx.cxx")]
        return self.run_launcher(root, args)

    def digest(self, root):
        with open(os.path.join(root, "build", "pch", "wrap.hxx.pch.sum")) as f:
            return f.read()

    def test_digest_is_the_same_at_two_paths_and_follows_the_header_and_options(self):
        a = self.checkout("a")
        b = self.checkout("another-path")
        for root in (a, b):
            proc, _ = self.build_pch(root)
            self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(self.digest(a), self.digest(b))
        same = self.digest(b)
        cases = [
            ("a macro's value", lambda: self.write_header(b, 2), ()),
            ("an option", lambda: self.write_header(b, 1), ("-O1",)),
        ]
        for what, change, extra in cases:
            with self.subTest(what):
                change()
                proc, _ = self.build_pch(b, extra)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertNotEqual(self.digest(b), same)

    def test_header_compile_is_keyed_by_its_absolute_paths(self):
        a = self.checkout("a")
        proc, seen = self.build_pch(a)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("BASEDIR=", seen)
        self.assertIn(os.path.join(a, "build", "pch", "wrap.hxx"), seen)

    def test_failed_header_compile_leaves_no_digest(self):
        a = self.checkout("a")
        proc, _ = self.build_pch(a)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(os.path.join(a, "inc", "probe.h"), "a") as f:
            f.write("#error broken\n")
        proc, _ = self.build_pch(a)
        self.assertNotEqual(proc.returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(a, "build", "pch", "wrap.hxx.pch.sum")))

    def test_unit_names_the_header_relative_to_the_build_folder(self):
        a = self.checkout("a")
        proc, _ = self.build_pch(a)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        build = os.path.join(a, "build")
        proc, seen = self.run_launcher(a, [
            "-I" + os.path.join(a, "inc"), "-std=c++20",
            "-Xclang", "-include-pch", "-Xclang", os.path.join(build, "pch", "wrap.hxx.pch"),
            "-Xclang", "-include", "-Xclang", os.path.join(build, "pch", "wrap.hxx"),
            "-o", "unit.o", "-c", os.path.join(a, "unit.cpp")])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("EXTSUM=1", seen)
        self.assertIn("BASEDIR=" + a, seen)
        self.assertIn("pch/wrap.hxx.pch", seen)
        self.assertIn("pch/wrap.hxx", seen)
        self.assertIn(os.path.join(a, "unit.cpp"), seen)
        self.assertIn("-I" + os.path.join(a, "inc"), seen)
        self.assertTrue(os.path.exists(os.path.join(build, "unit.o")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
