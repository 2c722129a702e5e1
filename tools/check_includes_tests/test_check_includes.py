#!/usr/bin/env python3
"""tools/check_includes against small trees written to a temporary folder: each tree either
passes or fails naming the offending file, line and include."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_includes")
CMAKE = "set(TUMBLE_GAME_FOLDERS framework sandbox humans ui)\n"

# name, files (path -> text), expected exit code, texts the output must hold
CASES = [
    ("clean layers", {
        "engine/core/a.hpp": "#pragma once\n#include <vector>\n",
        "framework/F.cpp": '#include "engine/core/a.hpp"\n#include "framework/F.hpp"\n',
        "framework/F.hpp": "#pragma once\n",
        "sandbox/S.cpp": '#include "framework/F.hpp"\n#include "sandbox/S.hpp"\n',
        "sandbox/S.hpp": "#pragma once\n",
        "ui/U.cpp": '#include "sandbox/S.hpp"\n#include "framework/F.hpp"\n',
        "src/main.cpp": '#include "ui/U.hpp"\n',
        "tests/t.cpp": '#include "ui/U.hpp"\n',
    }, 0, ["no upward include"]),
    ("the framework includes a screen", {
        "framework/GameMgr.cpp": '#include "framework/GameMgr.hpp"\n\n#include "ui/UIHome.hpp"\n',
    }, 1, ['framework/GameMgr.cpp:3: #include "ui/UIHome.hpp"', "ui/ is above framework/", "1 upward include"]),
    ("a test of a lower folder includes a higher one", {
        "sandbox/tests/test_S.cpp": '#include <gtest/gtest.h>\n#include "humans/H.hpp"\n',
    }, 1, ['sandbox/tests/test_S.cpp:2: #include "humans/H.hpp"', "humans/ is above sandbox/"]),
    ("a game folder includes the composition", {
        "ui/U.cpp": '#include "src/GameLayers.hpp"\n',
    }, 1, ['ui/U.cpp:1: #include "src/GameLayers.hpp"']),
    ("the engine includes a game folder", {
        "engine/physics/layers.cpp": '#include <string>\n  #  include <framework/LayermaskConfig.hpp>\n',
    }, 1, ["engine/physics/layers.cpp:2:", "framework/LayermaskConfig.hpp", "engine/ includes no game folder"]),
    ("a folder not built yet still has its place", {
        "humans/H.cpp": '#include "ui/U.hpp"\n#include "sandbox/S.hpp"\n',
    }, 1, ['humans/H.cpp:1: #include "ui/U.hpp"']),
]


def run(files):
    with tempfile.TemporaryDirectory(prefix="tumble-includes-") as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write(CMAKE)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    failed = 0
    for name, files, rc, texts in CASES:
        got_rc, out = run(files)
        missing = [t for t in texts if t not in out]
        if got_rc != rc or missing:
            failed += 1
            print(f"FAIL {name}: exit {got_rc} (expected {rc}); missing {missing}\n{out}")
        else:
            print(f"ok   {name}")
    # Without the layer order the check refuses to guess.
    with tempfile.TemporaryDirectory(prefix="tumble-includes-") as root:
        open(os.path.join(root, "CMakeLists.txt"), "w").close()
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        if done.returncode == 0 or "sets no TUMBLE_GAME_FOLDERS" not in done.stderr:
            failed += 1
            print(f"FAIL no layer order: exit {done.returncode}\n{done.stdout}{done.stderr}")
        else:
            print("ok   no layer order")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
