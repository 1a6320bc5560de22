#!/usr/bin/python3
"""What pebbletown takes from its environment: the data directory from XDG_DATA_HOME (a relative one is
ignored, as the XDG rules say), and the sound library's own complaints kept off the console unless
--log-level debug asks for them.

Usage: environment_test.py PEBBLETOWN ASSET_DIR [unittest args]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RUNNER = ASSETS = None


class Environment(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pebble-env-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def run_runner(self, args, env, wrapper=()):
        script = os.path.join(self.dir, "s.txt")
        with open(script, "w") as f:
            f.write("wait 0.2\n")
        base = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "SDL_AUDIODRIVER", "AUDIODEV")}
        base.update(env)
        return subprocess.run(list(wrapper) + [RUNNER, "--assets", ASSETS, "--script", script] + args,
                              env=base, cwd=self.dir, capture_output=True, text=True, timeout=120,
                              stdin=subprocess.DEVNULL)

    def test_data_directory_follows_xdg_rules(self):
        home = os.path.join(self.dir, "home")
        absolute = os.path.join(self.dir, "xdg")
        by_home = os.path.join(home, ".local", "share", "pebbletown", "settings.txt")
        cases = [
            # (XDG_DATA_HOME or None, where the settings go, a log line saying it was ignored)
            (None, by_home, False),
            ("", by_home, False),
            (absolute, os.path.join(absolute, "pebbletown", "settings.txt"), False),
            ("relative/share", by_home, True),
        ]
        for xdg, settings, ignored in cases:
            with self.subTest(xdg=xdg):
                shutil.rmtree(home, ignore_errors=True)
                env = {"HOME": home}
                if xdg is not None:
                    env["XDG_DATA_HOME"] = xdg
                r = self.run_runner(["--headless", "--set-setting", "level=2"], env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.isfile(settings), r.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "relative")))
                said = "XDG_DATA_HOME 'relative/share' is not an absolute path; ignored" in r.stderr
                self.assertEqual(said, ignored, r.stderr)

    @unittest.skipUnless(shutil.which("xvfb-run"), "xvfb-run is not installed")
    def test_sound_library_noise_stays_off_the_console(self):
        # ALSA asked for a device nobody has: the library complains, the game says one line.
        env = {"SDL_AUDIODRIVER": "alsa", "AUDIODEV": "no-such-pcm-device", "HOME": self.dir,
               "ASAN_OPTIONS": "detect_leaks=0"}
        xvfb = ["xvfb-run", "-a", "-s", "-screen 0 800x600x24"]
        args = ["--data-dir", os.path.join(self.dir, "d"), "--set-setting", "UserConsent=true"]
        for level, shown in ((), False), (("--log-level", "debug"), True):
            with self.subTest(level=level):
                r = self.run_runner(args + list(level), env, xvfb)
                self.assertEqual(r.returncode, 0, r.stderr)
                lines = r.stderr.splitlines()
                self.assertEqual([l for l in lines if l.startswith("ALSA lib")], [], r.stderr)
                self.assertEqual(sum("sound stays silent" in l for l in lines), 1, r.stderr)
                self.assertEqual(any(l.startswith("ALSA: ") for l in lines), shown, r.stderr)


if __name__ == "__main__":
    RUNNER, ASSETS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
