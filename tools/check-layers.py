#!/usr/bin/env python3
"""Fails when an include or a link runs from a lower layer to a higher one.

Every source folder belongs to one layer; a layer may use only the layers it
lists below (and itself); game/'s libraries stand in one order, each above
those before it. Includes are read from the sources git tracks; links from
the dependency graph CMake writes (--graphviz), when one is given. A source
folder or a target of ours that belongs to no layer fails too. X11, GLX and
socket headers may appear only in the windowing layer and the host link's
socket layer, OpenGL headers only in the engine. Inside a layer the modules
(a header and the sources beside it) point one way too: an include circle
among a layer's modules fails, tests aside.

  tools/check-layers.py [--graph build/layers.dot]
"""

import argparse
import os
import re
import subprocess
import sys

# layer: the layers it may use
BELOW_GAME = ["hostlink", "gamemath", "cabinet", "signals", "core", "graphics", "audio", "video", "render",
              "platform", "base", "files", "sys"]
# game/'s libraries from the bottom up: each may use those before it.
GAME_LAYERS = ["game_common", "game_reels", "game_dashboard", "game_winshow", "game_screens", "game_features",
               "game_simulation", "game_flow"]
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
    # The test programs' default folders (tests/support), linked into every one.
    "test_environment": [],
    "gamemath": ["cabinet", "base", "files", "sys"],
    "hostlink": ["gamemath", "cabinet", "signals", "base", "files", "sys"],
    **{layer: GAME_LAYERS[:i] + BELOW_GAME for i, layer in enumerate(GAME_LAYERS)},
    # The game's test helpers run the whole game.
    "game_testing": GAME_LAYERS + BELOW_GAME,
    "app": GAME_LAYERS + BELOW_GAME,
    "tools": ["hostlink", "gamemath", "cabinet", "signals", "graphics", "audio", "video", "render",
              "platform", "base", "files", "sys"],
    # The cross-subsystem tests and the benchmarks and fuzz targets: anything
    # but the windowing libraries themselves.
    "tests": GAME_LAYERS + ["game_testing", "app", "tools", "testing", "platform_testing", "test_environment"]
    + BELOW_GAME,
}

# What tests (and benchmarks and fuzz targets) may use besides their layer's
# own list. The mathematics is tested without windows, GL or the stand-in game.
TEST_EXTRA = {
    "gamemath": ["test_environment"],
    # A game test runs the whole game, whichever library it tests.
    **{layer: GAME_LAYERS + ["game_testing", "core", "testing", "platform_testing", "tools", "test_environment"]
       for layer in GAME_LAYERS},
}
# Others may run the engine whole (its core and test helpers) and drive the
# tools (the host emulator, the data generator's tables).
TEST_EXTRA_DEFAULT = ["core", "testing", "platform_testing", "tools", "test_environment"]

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
    ("game/cursor_request.h", "signals"),
    ("gamemath/", "gamemath"),
    ("hostlink/", "hostlink"),
    ("game/common/", "game_common"),
    ("game/reels/", "game_reels"),
    ("game/dashboard/", "game_dashboard"),
    ("game/winshow/", "game_winshow"),
    ("game/screens/", "game_screens"),
    ("game/features/", "game_features"),
    ("game/simulation/", "game_simulation"),
    ("game/flow/", "game_flow"),
    ("game/testing/", "game_testing"),
    ("app/", "app"),
    ("tools/", "tools"),
    ("tests/", "tests"),
]
# Every source under these belongs to a layer above: a new folder (or a file
# straight in game/) must be given one.
LAYERED_ROOTS = ("engine/", "gamemath/", "hostlink/", "game/", "app/", "tools/", "tests/")

# CMake targets and their layers, for the link check.
TARGETS = {
    "engine_sys": "sys", "engine_platform": "platform", "engine_files": "files", "engine_base": "base",
    "engine_render": "render", "engine_video": "video", "engine_audio": "audio",
    "engine_graphics": "graphics", "engine_core": "core", "engine": "core",
    "engine_test_display": "platform_testing", "engine_testing": "testing", "engine_testgame": "testing",
    "cabinet_interface": "cabinet", "game_signals": "signals", "gamemath": "gamemath",
    "hostlink": "hostlink", "app_entry": "app", "velmorant": "app",
    "cabhost": "tools", "cabhost_cmd": "tools", "category_stakes": "tools", "datagen": "tools", "datagen_steps": "tools",
    **{layer: layer for layer in GAME_LAYERS}, "game_testing": "game_testing", "game": "game_flow",
    "program_test": "tests", "program_kill_child": "tests", "game_test_environment": "test_environment",
    "game_test_pch": "test_environment",
    "sanitizer_dynamic_tls_test": "tests", "sanitizer_tls_module": "tests",
}
# The standard headers compiled once for every library: no code of ours, so
# any target may reuse them.
ANY_LAYER = {"game_library_pch"}
# Test programs take the layer of the library they are named after
# (<library>_<file>_test; game_<file>_test for every game library, whose
# tests run the whole game); benchmarks and fuzz targets are tests.
TEST_PROGRAM = re.compile(r"_test$")
TEST_PROGRAM_PREFIXES = {"game": "game_testing"}
OTHER_TEST_PROGRAM = re.compile(r"^(bench|fuzz)_")
# Libraries of other projects in CMake's graph: imported targets
# (Package::target) and plain system libraries (drawn as "unknown").
EXTERNAL_NAME = re.compile(r"::")
NODE = re.compile(r'^\s*"[^"]+"\s*\[\s*label\s*=\s*"([^"]+)",\s*shape\s*=\s*(\w+)')

# System headers only the windowing layer and the socket layer may include.
SYSTEM_HEADERS = re.compile(r"#\s*include\s*<(X11/[^>]*|GL/glx[^>]*|sys/socket\.h|netinet/[^>]*|arpa/[^>]*|netdb\.h)>")
SYSTEM_HEADER_HOMES = ("engine/platform/", "hostlink/host_socket.")
# OpenGL is the engine's: everything above draws through engine/graphics.
GL_HEADERS = re.compile(r"#\s*include\s*<(GL/[^>]*|GLES[^>]*|EGL/[^>]*)>")
GL_HEADER_HOME = "engine/"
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
            if path.startswith(LAYERED_ROOTS):
                faults.append(f"{path}: belongs to no layer (tools/check-layers.py lists the folders)")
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
        if not path.startswith(GL_HEADER_HOME):
            for m in GL_HEADERS.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                faults.append(f"{path}:{line}: <{m.group(1)}> belongs to the engine")
    return faults


# Two-way pairs of modules that stood before the circle check: each is one
# to break, and none may grow; any other circle fails.
STANDING_CIRCLES = [
    {"engine/core/engine", "engine/core/frame"},
    {"engine/graphics/image_loaders", "engine/graphics/sprites"},
    {"engine/render/draw_record", "engine/render/render_target"},
]


def module_of(path):
    """A module is a header and its sources: the path without its extension."""
    return os.path.splitext(path)[0]


def check_circles(root, files):
    """Include circles among the modules of one layer, each reported once."""
    edges = {}
    for path in files:
        layer = layer_of(path)
        if layer is None or TEST_FILE.search(path):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        source = module_of(path)
        edges.setdefault(source, set())
        for m in INCLUDE.finditer(text):
            target = m.group(1)
            if layer_of(target) == layer and not TEST_FILE.search(target) and module_of(target) != source:
                edges[source].add(module_of(target))
    # Tarjan's strongly connected components: a component of more than one
    # module is a circle.
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    faults = []
    for component in components:
        members = set(component)
        if members in STANDING_CIRCLES:
            continue
        # One circle through the component's first module, by the shortest way back.
        start = component[0]
        paths = {start: [start]}
        queue = [start]
        circle = None
        while queue and circle is None:
            node = queue.pop(0)
            for nxt in sorted(edges.get(node, ())):
                if nxt == start:
                    circle = paths[node] + [start]
                    break
                if nxt in members and nxt not in paths:
                    paths[nxt] = paths[node] + [nxt]
                    queue.append(nxt)
        faults.append(f"{layer_of(start + '.h') or layer_of(start)}: include circle "
                      f"{' -> '.join(circle)} (modules in it: {', '.join(component)})")
    return faults


def target_layer(name):
    """The layer of a CMake target and whether it is a test program; (None, False) when unknown."""
    if name in TARGETS:
        return TARGETS[name], False
    if TEST_PROGRAM.search(name):
        library = max((t for t in list(TARGETS) + list(TEST_PROGRAM_PREFIXES) if name.startswith(t + "_")),
                      key=len, default=None)
        if library is not None:
            return TEST_PROGRAM_PREFIXES.get(library) or TARGETS[library], True
    if OTHER_TEST_PROGRAM.match(name):
        return "tests", True
    return None, False


def check_links(graph):
    faults = []
    unknown = set()
    with open(graph, encoding="utf-8") as f:
        lines = f.readlines()
    external = {m.group(1) for m in map(NODE.match, lines)
                if m and (m.group(2) == "septagon" or EXTERNAL_NAME.search(m.group(1)))}
    edge = re.compile(r"//\s*(\S+)\s*->\s*(\S+)\s*$")
    for line in lines:
        m = edge.search(line)
        if not m:
            continue
        src, dst = m.group(1), m.group(2)
        if src in external or src in ANY_LAYER or dst in ANY_LAYER:
            continue
        src_layer, src_is_test = target_layer(src)
        if src_layer is None:
            unknown.add(src)
            continue
        if WINDOWING_LIBS.match(dst):
            if src_layer not in ("platform", "platform_testing"):
                faults.append(f"link: {src} ({src_layer}) links the windowing library {dst}")
            continue
        if dst in external:
            continue
        dst_layer, _ = target_layer(dst)
        if dst_layer is None:
            unknown.add(dst)
        elif dst_layer not in allowed_for(src_layer, src_is_test):
            faults.append(f"link: {src} ({src_layer}) links {dst} ({dst_layer})")
    for name in sorted(unknown):
        faults.append(f"link: target {name} belongs to no layer (add it to TARGETS in tools/check-layers.py)")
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
    faults += check_circles(root, listed)
    if args.graph:
        faults += check_links(args.graph)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} fault(s)")
        return 1
    print(f"layer check: {len(listed)} files, every arrow points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
