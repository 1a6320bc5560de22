#!/usr/bin/python3
"""The runner's own inputs when they are not what they should be: a script that is a directory, a FIFO
or a device, a screenshot path where something other than a regular file stands, a trace that cannot
be written. Each case has its exit status, a message on stderr, and what must be left untouched; every
run is timed out, so a hang fails the case.

Usage: inputs_test.py --runner PEBBLETOWN --assets DIR
"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

import pebblecheck as pc

SHOT = "wait 0.2\nscreenshot %s\nquit\n"


def is_picture(path):
    try:
        return os.path.isfile(path) and pc.run_replay.png_size(path) == pc.PHOTO_SIZE
    except ValueError:
        return False


def make(kind, path):
    """Puts a thing of kind at path; returns a function telling whether it is still there unchanged."""
    if kind == "directory":
        os.makedirs(os.path.join(path, "inside"))
        return lambda: os.path.isdir(os.path.join(path, "inside"))
    if kind == "FIFO":
        os.mkfifo(path)
        return lambda: stat.S_ISFIFO(os.lstat(path).st_mode)
    if kind == "device":  # a null device of our own: needs root
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        return lambda: stat.S_ISCHR(os.lstat(path).st_mode)
    if kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
        return lambda: os.readlink(path) == "/dev/zero"
    if kind == "link to a file":
        with open(path + ".target", "wb") as f:
            f.write(b"kept")
        os.symlink(path + ".target", path)
        return lambda: os.path.islink(path) and open(path + ".target", "rb").read() == b"kept"
    if kind in ("new file", "old screenshot"):
        if kind == "old screenshot":
            with open(path, "wb") as f:
                f.write(b"an older picture")
        return lambda: is_picture(path)
    raise ValueError(kind)


# (what, where the thing goes: "script" / "shot" / "trace", kind, exit status, stderr part)
CASES = [
    ("script that is a directory", "script", "directory", 2, "cannot read the script"),
    ("script that is a FIFO", "script", "FIFO", 2, "cannot read the script"),
    ("script that is a link to /dev/zero", "script", "link to /dev/zero", 2, "cannot read the script"),
    ("screenshot over a directory", "shot", "directory", 1, "not a regular file"),
    ("screenshot over a FIFO", "shot", "FIFO", 1, "not a regular file"),
    ("screenshot over a device", "shot", "device", 1, "not a regular file"),
    ("screenshot over a link", "shot", "link to a file", 1, "not a regular file"),
    ("screenshot to a new file", "shot", "new file", 0, None),
    ("screenshot over an older one", "shot", "old screenshot", 0, None),
    ("trace to a directory", "trace", "directory", 1, "cannot write the trace"),
    ("trace to a device that refuses writes", "trace", "/dev/full", 1, "cannot write the trace"),
]


def run_case(args, work, case):
    what, where, kind, want_status, want_text = case
    if kind == "device" and os.geteuid() != 0:
        return None  # skipped: only root makes device nodes
    d = tempfile.mkdtemp(prefix="case-", dir=work)
    thing = os.path.join(d, "thing")
    unchanged = (lambda: True) if kind.startswith("/") else make(kind, thing)
    script = os.path.join(d, "script.txt")
    with open(script, "w") as f:
        f.write(SHOT % thing if where == "shot" else "wait 0.2\nquit\n")
    cmd = [args.runner, "--headless", "--assets", args.assets, "--data-dir", os.path.join(d, "data"),
           "--script", thing if where == "script" else script]
    if where == "trace":
        cmd += ["--trace", kind if kind.startswith("/") else thing]
    try:
        r = subprocess.run(cmd, cwd=d, capture_output=True, text=True, errors="replace", timeout=60)
    except subprocess.TimeoutExpired:
        return "%s: still running after 60 s" % what
    if r.returncode != want_status:
        return "%s: exit %d, expected %d; stderr:\n%s" % (what, r.returncode, want_status, r.stderr[-1500:])
    if want_text and want_text not in r.stderr:
        return "%s: stderr does not say %r:\n%s" % (what, want_text, r.stderr[-1500:])
    if not unchanged():
        return "%s: the %s was changed" % (what, kind)
    return ""


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--runner", required=True)
    p.add_argument("--assets", required=True)
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="inputs-test-")
    failures = []
    for case in CASES:
        result = run_case(args, work, case)
        print("%s %s" % ("skip" if result is None else "ok  " if not result else "BAD ", case[0]), flush=True)
        if result:
            failures.append(result)
    for f in failures:
        print("FAILED " + f)
    if failures:
        print("work dir kept: %s" % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
