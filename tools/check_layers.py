#!/usr/bin/env python3
"""Fails on an include that goes against the layering of the source tree.

Layers, lowest first; a file may include its own layer and those below, never one above:
  platform < foundation < fonts < model < render < formats < readers, export, writers < app
Headers in angle brackets: the C++ standard library anywhere; the operating system's own
headers (POSIX) and third-party libraries only in src/platform; Qt only in src/app. Tests follow
the layer of their folder, may use GoogleTest (and Qt in tests/app), and no other third-party
header; bench/ may use Google Benchmark, the operating system's headers (to measure memory) and
Qt (to measure the viewer); bench/peers/ holds programs built on peers' libraries, for comparison.

Inside the format layer each reader, the exporters and the writers are rooms of their own (see
ROOMS): no reader includes another reader's files or an exporter's or writer's, and exporters and
writers include no reader. What the DXF and DWG readers share lives in readers/cad/common; what
the DWG reader and the writers share lives in formats/dwg, below them; the writers build on the
export framework; the readers' start-up (the files directly in readers/cad)
includes every reader. Rooms bind src/ only: tests reopen what a writer wrote with our readers.

Usage: check_layers.py [ROOT]   (ROOT: the checkout, default the folder above this script)
"""
import os
import re
import sys

# Folder (relative to src/ or tests/) -> layer. Folders still to come are listed already.
LAYERS = {
    "platform": 0,
    "foundation": 1,
    "fonts": 2,
    "model": 3,
    "render": 4,
    "formats/dwg": 5,
    "readers/cad": 6,
    "readers/plot": 6,
    "readers/svg_dwf_stl": 6,
    "export": 6,
    "writers": 6,
    "app": 7,
}

# Room (relative to src/) -> the other rooms its files may include.
ROOMS = {
    "readers/cad/dxf": {"readers/cad/common"},
    "readers/cad/dwg": {"readers/cad/common", "formats/dwg"},
    "readers/cad/common": set(),
    "readers/plot": set(),
    "readers/svg_dwf_stl": set(),
    "export": set(),
    "writers": {"export", "formats/dwg"},
    "formats/dwg": set(),
}
# Files directly in this folder start every reader up.
READERS_HUB = "readers/cad"
READER_ROOMS = {r for r in ROOMS if r.startswith("readers/")}

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())

SYSTEM = re.compile(
    r"^(unistd|fcntl|pwd|poll|strings|dlfcn|signal|errno|dirent|glob|iconv|langinfo|"
    r"sys/.*|netinet/.*|arpa/.*|netdb)\.h$")
QT = re.compile(r"^(Q[A-Za-z0-9]*|Qt[A-Za-z]*/.*)$")
TEST_LIBS = re.compile(r"^(gtest|gmock)/.*$")
BENCH_LIBS = re.compile(r"^benchmark/.*$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(rel):
    """The layer folder of a path relative to src/ or tests/ ('readers/cad/x.cpp' -> 'readers/cad')."""
    parts = rel.split("/")
    for n in (2, 1):
        key = "/".join(parts[:n])
        if len(parts) > n and key in LAYERS:
            return key
    return None


def room_of(rel):
    """The room of a path relative to src/, READERS_HUB for the readers' start-up files, else None."""
    for room in ROOMS:
        if rel.startswith(room + "/"):
            return room
    if rel.startswith(READERS_HUB + "/") and "/" not in rel[len(READERS_HUB) + 1:]:
        return READERS_HUB
    return None


def room_problem(own_room, name):
    """Why a file of own_room may not include name (a path relative to src/), or None."""
    target = room_of(name)
    if own_room is None or target is None or target == own_room:
        return None
    if own_room == READERS_HUB:
        return None if target in READER_ROOMS else f"{own_room} starts readers only, not {target}"
    if target == READERS_HUB:
        return f"{own_room} may not include {target} (the readers' start-up)"
    if target in ROOMS[own_room]:
        return None
    return f"{own_room} may not include {target} (another room)"


def check_file(path, area, own, problems, own_room=None):
    """area: 'src', 'tests' or 'bench'; own: the file's layer folder (None: not layered)."""
    own_layer = LAYERS.get(own)
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{path}:{number}: #include {kind}{name}{'>' if kind == '<' else kind}"
            if kind == '"':
                target = folder_of(name)
                if target is not None and own_layer is not None and LAYERS[target] > own_layer:
                    problems.append(f"{where}: {own} may not include {target} (a higher layer)")
                elif (why := room_problem(own_room, name)) is not None:
                    problems.append(f"{where}: {why}")
                continue
            if name in STANDARD:
                continue
            if QT.match(name):
                if own != "app" and area != "bench":
                    problems.append(f"{where}: Qt only in src/app and tests/app")
                continue
            if area == "tests" and TEST_LIBS.match(name):
                continue
            if area == "bench" and (BENCH_LIBS.match(name) or SYSTEM.match(name)):
                continue
            if area == "bench" and "/bench/peers/" in path.replace(os.sep, "/"):
                continue
            if area == "src" and own == "platform":
                continue
            if area == "tests" and SYSTEM.match(name):
                continue
            kind_text = "system" if SYSTEM.match(name) else "third-party"
            problems.append(f"{where}: {kind_text} headers only in src/platform")


def check_tree(root):
    problems = []
    for area in ("src", "tests", "bench"):
        base = os.path.join(root, area)
        for folder, _, files in os.walk(base):
            for file in sorted(files):
                if not file.endswith((".h", ".hpp", ".cpp", ".cc", ".c")):
                    continue
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, base).replace(os.sep, "/")
                own = folder_of(rel) if area != "bench" else None
                if area == "src" and own is None:
                    problems.append(f"{path}: not in a layer folder (add it to the table)")
                    continue
                check_file(path, area, own, problems, room_of(rel) if area == "src" else None)
    return problems


def main(argv):
    root = os.path.normpath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    problems = check_tree(root)
    for p in problems:
        print(p)
    if problems:
        print(f"layering: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print("layering: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
