#!/usr/bin/env python3
"""Checks that the source folders include each other in one direction only.

    engine/ <- app/ <- scenes/, levels/ <- shell/ <- runner/, web/, android/

android/ includes no other host program; the engine's tests (tests/engine_core, tests/engine_media)
include only the engine. (web/ is not checked yet: it still builds the runner's session in.)

Every quoted #include of a C or C++ file under the given root is read; an include that points against
the arrow (or sideways between scenes/ and levels/) is printed as FILE:LINE and the exit status is 1.
Only engine/ includes the SDL or JNI headers (<SDL...>, <jni.h>).

    check_includes.py ROOT           check a source tree
    check_includes.py --self-test    check the checker on small trees with known faults
"""
import os
import re
import sys
import tempfile

GAME = ("app", "scenes", "levels", "shell")
HOSTS = ("runner", "web", "android")

# Folder of the including file -> folders it must not include, with the reason printed.
FORBIDDEN = {
    "engine": {f: "the engine includes game code" for f in GAME + HOSTS},
    "app": {**{f: "the frame includes what stands on it" for f in ("scenes", "levels", "shell")},
            **{f: "game code includes a host program" for f in HOSTS}},
    "scenes": {"levels": "scenes/ and levels/ include each other",
               "shell": "a screen includes the shell above it",
               **{f: "game code includes a host program" for f in HOSTS}},
    "levels": {"scenes": "scenes/ and levels/ include each other",
               "shell": "a level includes the shell above it",
               **{f: "game code includes a host program" for f in HOSTS}},
    "shell": {f: "game code includes a host program" for f in HOSTS},
    "runner": {},
    "android": {f: "one host program includes another" for f in ("runner", "web")},
    # The engine's own tests stand on the engine alone, as the engine does.
    "tests/engine_core": {f: "an engine test includes game code" for f in GAME + HOSTS},
    "tests/engine_media": {f: "an engine test includes game code" for f in GAME + HOSTS},
}
# Tests may include the platform headers: they check what the engine does with them.
PLATFORM_HEADERS_ALLOWED = ("engine", "tests/engine_core", "tests/engine_media")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
PLATFORM_HEADER = re.compile(r'^\s*#\s*include\s*<((SDL[^>]*)|jni\.h)>')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def faults(root):
    found = []
    for top, rules in FORBIDDEN.items():
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        rel = os.path.relpath(path, root)
                        if top not in PLATFORM_HEADERS_ALLOWED and PLATFORM_HEADER.match(line):
                            found.append(f"{rel}:{number}: only the engine includes SDL or JNI headers")
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/")[0]
                        if target in rules:
                            found.append(f"{rel}:{number}: {rules[target]} ({m.group(1)})")
    return found


# (files of a small tree, how many faults the checker must report)
SELF_TEST_CASES = [
    ({"engine/core/A.h": '#include "engine/core/B.h"\n', "app/F.h": '#include "engine/core/A.h"\n',
      "scenes/S.cpp": '#include "app/F.h"\n#include "scenes/T.h"\n', "levels/x/L.cpp": '#include "levels/x/M.h"\n',
      "shell/T.cpp": '#include "scenes/S.h"\n#include "levels/x/L.h"\n#include <string>\n',
      "runner/R.cpp": '#include "shell/T.h"\n', "engine/platform/W.cpp": '#include <SDL.h>\n#include <jni.h>\n'}, 0),
    ({"levels/L.cpp": '#include <SDL_mixer.h>\n', "runner/R.cpp": '#include <SDL.h>\n',
      "shell/E.cpp": '#include <jni.h>\n'}, 3),
    ({"engine/render/P.cpp": '#include "app/RunState.h"\n'}, 1),
    ({"engine/jni/J.cpp": '  #  include "shell/Entry.h"\n'}, 1),
    ({"scenes/S.cpp": '#include "levels/care/A.h"\n', "levels/care/A.cpp": '#include "scenes/PopUp.h"\n'}, 2),
    ({"levels/L.cpp": '#include "shell/SceneTable.h"\n'}, 1),
    ({"app/G.cpp": '#include "scenes/SelectionScene.h"\n'}, 1),
    ({"app/G.cpp": '#include "runner/Trace.h"\n', "shell/E.cpp": '#include "web/Main.h"\n',
      "levels/d/D.h": '#include "android/X.h"\n'}, 3),
    ({"scenes/S.txt": '#include "levels/A.h"\n', "levels/A.cpp": '// #include "scenes/B.h"\n'}, 0),
    ({"android/P.cpp": '#include "shell/NativeGame.h"\n#include "runner/Session.h"\n#include <jni.h>\n'}, 2),
    ({"tests/engine_core/T.cpp": '#include "engine/scene/Stage.h"\n#include "app/GameLayer.h"\n',
      "tests/engine_media/R.cpp": '#include <SDL.h>\n#include "shell/SceneTable.h"\n'}, 2),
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
