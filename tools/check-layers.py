#!/usr/bin/env python3
"""Fails when an include or a link runs from a lower layer to a higher one.

Every source folder belongs to one layer; a layer may use only the layers it
lists below (and itself). Includes are read from the sources git tracks;
links from the dependency graph CMake writes (--graphviz), when one is given.
X11, GLX and socket headers may appear only in the windowing layer and the
host link's socket layer.

  tools/check-layers.py [--graph build/layers.dot]
"""

import argparse
import os
import re
import subprocess
import sys

# layer: the layers it may use
ALLOWED = {
    "sys": [],
    "platform": ["sys"],
    "files": ["sys"],
    "base": [],
    "render": ["platform", "base", "files", "sys"],
    "video": ["render", "platform", "base", "files", "sys"],
    "audio": ["base", "files", "sys"],
    "graphics": ["render", "video", "platform", "base", "files", "sys"],
    "core": ["graphics", "audio", "video", "render", "platform", "base", "files", "sys"],
    "platform_testing": ["platform", "sys"],
    "testing": ["core", "graphics", "audio", "video", "render", "platform", "base", "files", "sys",
                "platform_testing"],
    "cabinet": [],
    "signals": [],
    "gamemath": ["cabinet", "base", "files", "sys"],
    "hostlink": ["gamemath", "cabinet", "signals", "base", "files", "sys"],
    "game": ["hostlink", "gamemath", "cabinet", "signals", "core", "graphics", "audio", "video", "render",
             "platform", "base", "files", "sys"],
    "app": ["game", "hostlink", "gamemath", "cabinet", "signals", "core", "graphics", "audio", "video",
            "render", "platform", "base", "files", "sys"],
    "tools": ["hostlink", "gamemath", "cabinet", "signals", "graphics", "audio", "video", "render",
              "platform", "base", "files", "sys"],
}

# What tests (and benchmarks and fuzz targets) may use besides their layer's
# own list. The mathematics is tested without windows, GL or the stand-in game.
TEST_EXTRA = {
    "gamemath": [],
}
# Others may run the engine whole (its core and test helpers) and drive the
# tools (the host emulator, the data generator's tables).
TEST_EXTRA_DEFAULT = ["core", "testing", "platform_testing", "tools"]

# Folders (longest prefix wins) and single headers that form a layer.
FOLDERS = [
    ("engine/sys/", "sys"),
    ("engine/platform/testing/", "platform_testing"),
    ("engine/platform/", "platform"),
    ("engine/files/", "files"),
    ("engine/base/", "base"),
    ("engine/render/", "render"),
    ("engine/video/", "video"),
    ("engine/audio/", "audio"),
    ("engine/graphics/", "graphics"),
    ("engine/core/", "core"),
    ("engine/testing/", "testing"),
    ("hostlink/cabinet_interface.h", "cabinet"),
    ("game/quit_request.h", "signals"),
    ("gamemath/", "gamemath"),
    ("hostlink/", "hostlink"),
    ("game/", "game"),
    ("app/", "app"),
    ("tools/", "tools"),
]

# CMake targets and their layers, for the link check.
TARGETS = {
    "engine_sys": "sys", "engine_platform": "platform", "engine_files": "files", "engine_base": "base",
    "engine_render": "render", "engine_video": "video", "engine_audio": "audio",
    "engine_graphics": "graphics", "engine_core": "core", "engine": "core",
    "engine_test_display": "platform_testing", "engine_testing": "testing", "engine_testgame": "testing",
    "cabinet_interface": "cabinet", "game_signals": "signals", "gamemath": "gamemath",
    "hostlink": "hostlink", "game": "game", "app_entry": "app", "velmorant": "app",
    "cabhost": "tools", "cabhost_cmd": "tools", "datagen": "tools", "datagen_steps": "tools",
}

# System headers only the windowing layer and the socket layer may include.
SYSTEM_HEADERS = re.compile(r"#\s*include\s*<(X11/[^>]*|GL/glx[^>]*|sys/socket\.h|netinet/[^>]*|arpa/[^>]*|netdb\.h)>")
SYSTEM_HEADER_HOMES = ("engine/platform/", "hostlink/host_socket.")
WINDOWING_LIBS = re.compile(r"^(X11::|OpenGL::GLX)")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Headers shared by the tests of one folder count as tests.
TEST_FILE = re.compile(r"(_(test|bench|fuzz)\.cpp|_test_support\.h)$")


def layer_of(path):
    for prefix, layer in FOLDERS:
        if path == prefix or path.startswith(prefix):
            return layer
    return None


def allowed_for(layer, is_test):
    allowed = set(ALLOWED[layer]) | {layer}
    if is_test:
        allowed |= set(TEST_EXTRA.get(layer, TEST_EXTRA_DEFAULT))
    return allowed


def check_includes(root, files):
    faults = []
    for path in files:
        layer = layer_of(path)
        if layer is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        is_test = bool(TEST_FILE.search(path))
        allowed = allowed_for(layer, is_test)
        for m in INCLUDE.finditer(text):
            target = layer_of(m.group(1))
            if target is not None and target not in allowed:
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path}:{line}: {layer} includes {m.group(1)} of layer {target}")
        if not path.startswith(SYSTEM_HEADER_HOMES):
            for m in SYSTEM_HEADERS.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path}:{line}: <{m.group(1)}> belongs to the windowing or socket layer")
    return faults


def check_links(graph):
    faults = []
    edge = re.compile(r"//\s*(\S+)\s*->\s*(\S+)\s*$")
    with open(graph, encoding="utf-8") as f:
        for line in f:
            m = edge.search(line)
            if not m:
                continue
            src, dst = m.group(1), m.group(2)
            src_layer = TARGETS.get(src)
            if src_layer is None and src.startswith("gamemath_"):
                # The mathematics' test programs: no windows, GL or stand-in game.
                if TARGETS.get(dst) not in (None, "gamemath", "cabinet", "base", "files", "sys") or \
                        WINDOWING_LIBS.match(dst):
                    faults.append(f"link: test {src} links {dst}")
                continue
            if src_layer is None:
                continue
            dst_layer = TARGETS.get(dst)
            if dst_layer is not None and dst_layer not in allowed_for(src_layer, False):
                faults.append(f"link: {src} ({src_layer}) links {dst} ({dst_layer})")
            if WINDOWING_LIBS.match(dst) and src_layer not in ("platform", "platform_testing"):
                faults.append(f"link: {src} ({src_layer}) links the windowing library {dst}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--graph", help="CMake's --graphviz output of the configured build")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True,
                            check=True).stdout.split()
    faults = check_includes(root, listed)
    if args.graph:
        faults += check_links(args.graph)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} arrows point up")
        return 1
    print(f"layer check: {len(listed)} files, every arrow points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
