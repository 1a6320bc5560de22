#!/usr/bin/python3
"""The set-up scripts as a family meets them: ./play.sh and scripts/install-deps.sh run with a PATH of
stand-ins for dpkg-query, apt-get, id, sudo and npm, so each case chooses what is installed, who the user
is and whether sudo and npm are there, and records what would have been run.

Usage: setup_test.py SOURCE_DIR [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None

# The real tools the scripts use besides the stand-ins.
REAL_TOOLS = ("bash", "env", "dirname", "grep", "cat", "tail", "od", "tr", "readlink")

STANDINS = {
    # Installed: every package unless it is named in FAKE_MISSING.
    "dpkg-query": """#!/bin/bash
p="${@: -1}"
for m in $FAKE_MISSING; do [ "$m" = "$p" ] && exit 1; done
printf 'install ok installed'
""",
    "apt-get": """#!/bin/bash
echo "apt-get $*" >> "$FAKE_LOG"
""",
    "id": """#!/bin/bash
echo "$FAKE_UID"
""",
    "sudo": """#!/bin/bash
echo "sudo" >> "$FAKE_LOG"
exec "$@"
""",
    "npm": "#!/bin/bash\nexit 0\n",
    # play.sh goes on to configure and build; the stand-ins record that it got there.
    "cmake": """#!/bin/bash
echo "cmake $*" >> "$FAKE_LOG"
""",
    "ninja": """#!/bin/bash
echo "ninja $*" >> "$FAKE_LOG"
""",
}


class SetUp(unittest.TestCase):
    def run_script(self, script, uid, missing=(), have=("sudo", "npm"), args=()):
        """Runs a script of the repository with the stand-ins; returns (status, stdout, stderr, log lines)."""
        tmp = tempfile.mkdtemp(prefix="pebble-setup-")
        self.addCleanup(shutil.rmtree, tmp, True)
        bindir = os.path.join(tmp, "bin")
        os.makedirs(bindir)
        for name in REAL_TOOLS:
            path = shutil.which(name)
            if path:
                os.symlink(path, os.path.join(bindir, name))
        for name, text in STANDINS.items():
            if name in ("sudo", "npm") and name not in have:
                continue
            with open(os.path.join(bindir, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(bindir, name), 0o755)
        log = os.path.join(tmp, "log")
        open(log, "w").close()
        env = {"PATH": bindir, "HOME": tmp, "FAKE_LOG": log, "FAKE_UID": str(uid),
               "FAKE_MISSING": " ".join(missing)}
        r = subprocess.run([shutil.which("bash"), os.path.join(SOURCE, script), *args], env=env,
                           capture_output=True, text=True, timeout=60, cwd=tmp)
        with open(log) as f:
            lines = f.read().splitlines()
        return r.returncode, r.stdout, r.stderr, lines

    def installs(self, lines):
        return [line for line in lines if line.startswith("apt-get install")]

    def test_who_installs_what(self):
        cases = [
            # (what, uid, missing, tools there, status, sudo used, packages apt-get installs)
            ("root installs itself", 0, ["libsdl2-dev"], ("sudo", "npm"), 0, False, ["libsdl2-dev"]),
            ("a user with sudo goes through it", 1000, ["libsdl2-dev"], ("sudo", "npm"), 0, True, ["libsdl2-dev"]),
            ("nothing missing runs nothing", 1000, [], ("npm",), 0, False, None),
            ("no npm on the machine: Debian's", 0, ["npm"], ("sudo",), 0, False, ["npm"]),
            ("an npm of the machine's own, not Debian's, is kept", 0, ["npm"], ("npm",), 0, False, None),
            ("an npm of the machine's own is kept", 0, [], ("sudo", "npm"), 0, False, None),
        ]
        for what, uid, missing, have, status, sudo, packages in cases:
            with self.subTest(what):
                code, out, err, lines = self.run_script("scripts/install-deps.sh", uid, missing, have)
                self.assertEqual(code, status, out + err)
                self.assertEqual("sudo" in lines, sudo, lines)
                installs = self.installs(lines)
                if packages is None:
                    self.assertEqual(lines, [])
                else:
                    self.assertEqual(len(installs), 1, lines)
                    self.assertEqual(installs[0].split()[-len(packages):], packages, installs)
                    self.assertNotIn("npm", installs[0].split()[:-len(packages)])

    def test_a_user_without_root_or_sudo_is_told_what_to_run(self):
        code, out, err, lines = self.run_script("play.sh", 1000, ["libsdl2-dev", "sox"], have=("npm",))
        self.assertEqual(code, 1, out + err)
        self.assertEqual(lines, [], "nothing is installed or built")
        self.assertEqual(out, "")
        self.assertEqual(err.splitlines(), [
            "install-deps: missing packages: libsdl2-dev sox; as root run: apt-get install libsdl2-dev sox"])

    def test_play_builds_without_warnings_as_errors(self):
        code, out, err, lines = self.run_script("play.sh", 1000, [], have=("npm",), args=["--version"])
        configure = [line for line in lines if line.startswith("cmake -S")]
        self.assertEqual(len(configure), 1, lines)
        self.assertIn("-DPEBBLE_WERROR=OFF", configure[0])
        self.assertTrue(any(line.startswith("ninja") for line in lines), lines)
        with open(os.path.join(SOURCE, "test.sh")) as f:
            self.assertIn("-DPEBBLE_WERROR=ON -DBUILD_TESTING=ON", f.read(), "./test.sh keeps them")


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
