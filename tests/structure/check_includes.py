#!/usr/bin/env python3
"""Checks that the source folders include each other in one direction only.

    engine/ <- app/ <- scenes/, levels/ <- shell/ <- harness/ <- runner/, web/
                                           shell/ <- android/

scenes/ and levels/ do not include each other; the native entry (android/) stands on the shell alone,
without the replay harness. Every folder with C or C++ sources has its row below, tests/, bench/, fuzz/
and tools/ included: the engine's tests include only the engine, the game's tests stand on the shell,
the harness's on the harness, the desktop program's and the page's on theirs. A source file in a folder
without a row is a fault too, so a new folder gets its rule when it is made. Only engine/ and the
tests, benchmarks and fuzz targets (which check what the engine does with them) include the SDL or JNI
headers (<SDL...>, <jni.h>).

Every quoted #include of a C or C++ file under the given root is read; an include of a folder its row
does not allow is printed as FILE:LINE and the exit status is 1.

    check_includes.py ROOT           check a source tree
    check_includes.py --self-test    check the checker on small trees with known faults
"""
import os
import re
import sys
import tempfile

ENGINE = ("engine",)
FRAME = ENGINE + ("app",)
GAME = FRAME + ("scenes", "levels")
SHELL = GAME + ("shell",)
HARNESS = SHELL + ("harness",)

# Folder (the longest that holds the file wins) -> the top folders its files may include.
ALLOWED = {
    "engine": ENGINE,
    "app": FRAME,
    "scenes": FRAME + ("scenes",),
    "levels": FRAME + ("levels",),
    "shell": SHELL,
    "harness": HARNESS,
    "runner": HARNESS + ("runner",),
    "web": HARNESS + ("web",),
    "android": SHELL + ("android",),
    "tests": SHELL,
    "tests/engine_core": ENGINE,
    "tests/engine_media": ENGINE,
    "tests/harness": HARNESS,
    "tests/runner": HARNESS + ("runner",),
    "tests/desktop": HARNESS + ("runner",),
    "tests/web": HARNESS + ("web",),
    "bench": HARNESS + ("bench",),
    "fuzz": ENGINE + ("harness",),
    "tools": GAME,
}
# What the folders stand for, to say why an include is against the direction.
WHAT = {"engine": "the engine", "app": "the frame", "scenes": "a screen", "levels": "a level",
        "shell": "the shell", "harness": "the replay harness", "runner": "the desktop program",
        "web": "the page", "android": "the native entry", "tests": "a test", "bench": "a benchmark",
        "fuzz": "a fuzz target", "tools": "a tool"}
PLATFORM_HEADERS_ALLOWED = ("engine", "tests", "bench", "fuzz")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
PLATFORM_HEADER = re.compile(r'^\s*#\s*include\s*<((SDL[^>]*)|jni\.h)>')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
# Not source folders of the project: build trees, the repository's own data.
SKIPPED = re.compile(r"^(build[^/]*|\.[^/]+)$")


def row_of(rel):
    """The ALLOWED row of a file (its path relative to the root), or None."""
    parts = rel.split("/")[:-1]
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if key in ALLOWED:
            return key
    return None


def faults(root):
    found = []
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if not SKIPPED.match(d)]
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            row = row_of(rel)
            if row is None:
                found.append(f"{rel}:1: a source file in a folder the include check has no rule for")
                continue
            who = WHAT[row.split("/")[0]]
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if PLATFORM_HEADER.match(line) and row.split("/")[0] not in PLATFORM_HEADERS_ALLOWED:
                        found.append(f"{rel}:{number}: only the engine includes SDL or JNI headers")
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue  # a header beside the file
                    target = m.group(1).split("/")[0]
                    if target not in ALLOWED[row]:
                        against = WHAT.get(target, target + "/")
                        found.append(f"{rel}:{number}: {who} includes {against} ({m.group(1)})")
    return found


# (files of a small tree, how many faults the checker must report)
SELF_TEST_CASES = [
    ({"engine/core/A.h": '#include "engine/core/B.h"\n', "app/F.h": '#include "engine/core/A.h"\n',
      "scenes/S.cpp": '#include "app/F.h"\n#include "scenes/T.h"\n', "levels/x/L.cpp": '#include "levels/x/M.h"\n',
      "shell/T.cpp": '#include "scenes/S.h"\n#include "levels/x/L.h"\n#include <string>\n',
      "harness/H.cpp": '#include "shell/T.h"\n', "runner/R.cpp": '#include "harness/H.h"\n#include "R.h"\n',
      "web/P.cpp": '#include "harness/H.h"\n#include "web/Page.h"\n', "android/E.cpp": '#include "shell/N.h"\n',
      "engine/platform/W.cpp": '#include <SDL.h>\n#include <jni.h>\n', "tests/engine_core/T.cpp": '#include "engine/x.h"\n',
      "tests/harness/S.cpp": '#include "harness/Session.h"\n', "tests/desktop/M.cpp": '#include <SDL_mixer.h>\n',
      "bench/game/G.cpp": '#include "harness/Run.h"\n#include "bench/B.h"\n', "fuzz/F.cpp": '#include "harness/Script.h"\n',
      "tools/a/L.cpp": '#include "levels/x/L.h"\n'}, 0),
    ({"levels/L.cpp": '#include <SDL_mixer.h>\n', "runner/R.cpp": '#include <SDL.h>\n',
      "shell/E.cpp": '#include <jni.h>\n', "web/P.cpp": '#include <SDL.h>\n', "harness/H.cpp": '#include <SDL.h>\n'}, 5),
    ({"engine/render/P.cpp": '#include "app/RunState.h"\n'}, 1),
    ({"engine/jni/J.cpp": '  #  include "shell/Entry.h"\n'}, 1),
    ({"scenes/S.cpp": '#include "levels/care/A.h"\n', "levels/care/A.cpp": '#include "scenes/PopUp.h"\n'}, 2),
    ({"levels/L.cpp": '#include "shell/SceneTable.h"\n'}, 1),
    ({"app/G.cpp": '#include "scenes/SelectionScene.h"\n'}, 1),
    ({"app/G.cpp": '#include "runner/Trace.h"\n', "shell/E.cpp": '#include "web/Main.h"\n',
      "levels/d/D.h": '#include "android/X.h"\n', "shell/F.cpp": '#include "harness/Session.h"\n'}, 4),
    ({"scenes/S.txt": '#include "levels/A.h"\n', "levels/A.cpp": '// #include "scenes/B.h"\n'}, 0),
    ({"android/P.cpp": '#include "shell/NativeGame.h"\n#include "runner/Main.h"\n#include "harness/Session.h"\n'
                       '#include <jni.h>\n'}, 3),
    ({"tests/engine_core/T.cpp": '#include "engine/scene/Stage.h"\n#include "app/GameLayer.h"\n',
      "tests/engine_media/R.cpp": '#include <SDL.h>\n#include "shell/SceneTable.h"\n'}, 2),
    ({"web/P.cpp": '#include "runner/OpenPage.h"\n#include "android/X.h"\n',
      "harness/H.cpp": '#include "runner/Demo.h"\n#include "web/Page.h"\n'}, 4),
    ({"tests/shell/T.cpp": '#include "harness/Session.h"\n', "tests/harness/T.cpp": '#include "runner/Demo.h"\n',
      "tests/web/T.cpp": '#include "runner/Demo.h"\n', "tests/care/T.cpp": '#include "android/X.h"\n'}, 4),
    ({"misc/X.cpp": '#include "engine/A.h"\n', "tests/new_area/T.cpp": '#include "shell/Entry.h"\n'}, 1),
    ({"build/x/Y.cpp": '#include "runner/M.h"\n', "build-web/Z.cpp": '#include "runner/M.h"\n',
      ".git/Q.cpp": '#include "web/P.h"\n'}, 0),
    ({"fuzz/F.cpp": '#include "shell/Entry.h"\n', "tools/T.cpp": '#include "shell/Entry.h"\n',
      "bench/B.cpp": '#include "web/Page.h"\n'}, 3),
]


def self_test():
    failed = 0
    for files, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text)
            got = faults(root)
            if len(got) != expected:
                failed += 1
                print(f"self-test: {sorted(files)} gave {len(got)} faults, expected {expected}: {got}")
    print(f"self-test: {len(SELF_TEST_CASES) - failed} of {len(SELF_TEST_CASES)} cases right")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__)
        return 2
    found = faults(argv[1])
    for line in found:
        print(line)
    print(f"{len(found)} include(s) against the direction of the folders")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
