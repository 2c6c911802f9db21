#!/usr/bin/env python3
"""Every file includes what it uses.

Libraries and test binaries are built in batches of files, so a file that
uses a class without including its header still compiles as long as an
earlier file of its batch includes it, and breaks once a new file regroups
the batches. Building file by file finds such files but costs as much as
another full build; this check reads them in seconds.

For each source file and header of the tree it takes the Qt and project
classes the file uses in a way that needs the class whole: by value, with
`::`, constructed, cast to, as a template argument, or through `->` on a
pointer declared to it (in the file, or a member in a header it includes)
or on what a function that gives such a pointer returned.
Each such class must be defined by a header the file includes, followed
through their own includes; a header that only declares it (`class
QToolBar;`) is not enough. A pointer or reference alone needs only a
declaration, and may have it from any header included. Classes defined in
the file itself, nested classes and names defined by more than one header
are left alone; so is the standard library, whose headers include one
another too freely to tell. Being a reading, not a compiler, it misses a
few uses (a pointer handed on as its base class's); a tree configured with
-DORV_UNITY_BUILD=OFF compiles each file alone for the whole answer.

Usage: scripts/check-includes.py [file...]   (default: the whole tree)
Prints one line per missing include and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FOLDERS = ["orv", "platform", "planwright", "orvservice", "tests", "bench", "fuzz"]
SKIP_DIRS = {"fixtures"}


def qt_root():
    try:
        out = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"], capture_output=True, text=True, check=True)
        path = out.stdout.strip()
        if os.path.isdir(path):
            return path
    except (OSError, subprocess.CalledProcessError):
        pass
    return "/usr/include/x86_64-linux-gnu/qt6"


QT = qt_root()
QT_MODULES = sorted(os.path.join(QT, m) for m in os.listdir(QT) if os.path.isdir(os.path.join(QT, m)))
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
COMMENT_RE = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
STRING_RE = re.compile(r'R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
PREPROC_RE = re.compile(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', re.M)
# A class, struct, union or enum with a body; the name is the last word
# before the body or the base list.
DEF_RE = re.compile(r'\b(?:class|struct|union|enum\s+class|enum\s+struct|enum)\s+(?:\[\[[^\]]*\]\]\s*)?'
                    r'(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^;{}()]*)?\{')
ALIAS_RE = re.compile(r'\busing\s+(\w+)\s*=|\btypedef\b[^;{]*?\b(\w+)\s*;')
FWD_RE = re.compile(r'\b(?:class|struct)\s+(\w+)\s*;')
# Pointers declared to a class: `QToolBar* tlbTree;`, `auto* x = ...` is not.
POINTER_RE = re.compile(r'\b([A-Z]\w*)\s*(?:<[^<>;]*>)?\s*\*\s*(?:const\s+)?(\w+)\s*(?=[;=,)\[{:])')
OWNER_RE = re.compile(r'\b(?:std::unique_ptr|std::shared_ptr|QPointer|QScopedPointer)\s*<\s*([A-Z]\w*)\s*>\s*(\w+)\s*(?=[;=,)\[{])')
RETURN_RE = re.compile(r'\b([A-Z]\w*)\s*\*\s*(\w+)\s*\([^;{]*\)\s*(?:const\s*)?(?:override\s*)?[;{]')
CALL_ARROW_RE = re.compile(r'\b(\w+)\s*\((?:[^()]|\([^()]*\))*\)\s*->')
ARROW_RE = re.compile(r'\b(\w+)\s*->')
# A header's pointers that a source file may reach by name are its class
# members: `project_`, or a control named by its kind (`tlbTree`, `edtPasswd`).
MEMBER_RE = re.compile(r'\w+_$|[a-z]{2,4}[A-Z]\w*$')
NAME_RE = re.compile(r'\b(Q[A-Z]\w*|[A-Z]\w*)\b')
TEST_RE = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P)\s*\(\s*\w+\s*,\s*\w+')


def strip(text):
    text = COMMENT_RE.sub(" ", text)
    text = STRING_RE.sub('""', text)
    # A test's suite name is no use of the class it is named after.
    return TEST_RE.sub(" ", text)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def top_level_definitions(bare):
    """Classes defined at namespace scope (not inside another class or a function)."""
    found = set()
    defs = [(m.start(), m.group(1)) for m in DEF_RE.finditer(bare)]
    alias = [(m.start(), m.group(1) or m.group(2)) for m in ALIAS_RE.finditer(bare)]
    marks = sorted(defs + alias)
    stack = []
    pos = 0
    tokens = re.finditer(r'\bnamespace\b(?:\s+[\w:]+)?\s*\{|\bextern\s+"[^"]*"\s*\{|\{|\}', bare)
    events = [(m.start(), m.group(0)) for m in tokens]
    i = 0
    for start, name in marks:
        while i < len(events) and events[i][0] < start:
            tok = events[i][1]
            if tok == "}":
                if stack:
                    stack.pop()
            else:
                stack.append("ns" if tok != "{" else "block")
            i += 1
        if all(kind == "ns" for kind in stack):
            found.add(name)
    return found


class Headers:
    """What each file includes, defines and declares, and where its includes lead."""

    def __init__(self):
        self.includes = {}
        self.defined = {}
        self.local = {}
        self.declared = {}
        self.pointers = {}
        self.returns = {}
        self.bare = {}
        self.reach = {}

    def scan(self, path):
        if path in self.includes:
            return
        text = read(path)
        bare = strip(text)
        self.bare[path] = bare
        self.defined[path] = top_level_definitions(PREPROC_RE.sub(" ", bare))
        self.local[path] = set(DEF_RE.findall(bare)) | {a or b for a, b in ALIAS_RE.findall(bare)}
        self.declared[path] = set(FWD_RE.findall(bare))
        # Functions that give a pointer to a class: `QAbstractButton *button(...)`.
        self.returns[path] = RETURN_RE.findall(PREPROC_RE.sub(" ", bare))
        if path.startswith(QT):
            self.pointers[path] = []
        else:
            code = PREPROC_RE.sub(" ", bare)
            self.pointers[path] = POINTER_RE.findall(code) + OWNER_RE.findall(code)
        found = []
        for kind, name in INCLUDE_RE.findall(text):
            target = self.resolve(path, kind, name)
            if target:
                found.append(target)
        self.includes[path] = found

    def resolve(self, origin, kind, name):
        here = os.path.dirname(origin)
        if origin.startswith(QT):
            bases = [here, QT] + QT_MODULES
        elif kind == '"':
            bases = [here] + include_dirs(origin) + [QT] + QT_MODULES
        else:
            bases = include_dirs(origin) + [QT] + QT_MODULES
        for base in bases:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def reachable(self, path):
        """`path` and every header it includes, directly or through others."""
        if path in self.reach:
            return self.reach[path]
        seen = set()
        stack = [path]
        while stack:
            p = stack.pop()
            if p in seen:
                continue
            self.scan(p)
            if p in self.reach:
                seen |= self.reach[p]
                continue
            seen.add(p)
            stack.extend(self.includes[p])
        self.reach[path] = seen
        return seen


_dirs_cache = {}


def include_dirs(origin):
    """The include folders the build gives the file's target."""
    parts = os.path.relpath(origin, ROOT).split(os.sep)
    key = tuple(parts[:3])
    if key in _dirs_cache:
        return _dirs_cache[key]
    dirs = [ROOT, os.path.join(ROOT, "orv")]
    if parts[0] == "tests":
        dirs += [os.path.join(ROOT, "tests", "support"), os.path.join(ROOT, "tests", "project"),
                 os.path.join(ROOT, "tests", "monitoring")]
        if len(parts) > 2:
            dirs.append(os.path.join(ROOT, *parts[:2]))
        if len(parts) > 2 and parts[1] == "app":
            # The program's tests drive the window through the window tests' fixture.
            dirs.append(os.path.join(ROOT, "tests", "forms"))
        if len(parts) > 3 and parts[1] == "planwright":
            dirs.append(os.path.join(ROOT, *parts[:3]))
    if parts[0] == "bench":
        dirs += [os.path.join(ROOT, "bench"), os.path.join(ROOT, "tests", "support")]
    _dirs_cache[key] = dirs
    return dirs


def tree_files():
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("."))
            for name in files:
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(base, name)


def qt_classes():
    """Qt's class headers (QtWidgets/QAbstractButton) and the header each leads to."""
    homes = {}
    for module in QT_MODULES:
        for name in os.listdir(module):
            if not re.fullmatch(r"Q[A-Z]\w+", name):
                continue
            m = re.search(r'#include "([^"]+)"', read(os.path.join(module, name)))
            if m:
                homes.setdefault(name, os.path.join(module, m.group(1)))
    return homes


def whole_uses(bare, names, pointer_vars, returns, header):
    """The classes among `names` that `bare` uses in a way that needs them whole."""
    code = PREPROC_RE.sub(" ", bare)
    needed = set()
    for m in NAME_RE.finditer(code):
        name = m.group(1)
        if name not in names or code[max(0, m.start() - 2):m.start()] == "::":
            continue
        after = code[m.end():m.end() + 40]
        before = code[max(0, m.start() - 30):m.start()]
        if re.match(r'\s*(?:const\s*)?[*&]', after):
            continue  # a pointer or a reference
        if re.search(r'\b(?:class|struct|friend\s+class|enum)\s+$', before):
            continue  # declared or defined here
        if re.match(r'\s*;', after) and re.search(r'\bclass\s*$|\bstruct\s*$', before):
            continue
        if header and re.match(r'\s+\w+\s*\(|\s*[,)]', after):
            continue  # a header's function declaration takes or gives it by value
        if re.match(r'\s*>', after) and re.search(r'\b(?:std::unique_ptr|std::shared_ptr|std::weak_ptr|QPointer)\s*<\s*$', before):
            continue  # owners need the class only where they delete it
        needed.add(name)
    for m in ARROW_RE.finditer(code):
        cls = pointer_vars.get(m.group(1))
        if cls:
            needed.add(cls)
    for m in CALL_ARROW_RE.finditer(code):
        cls = returns.get(m.group(1))
        if cls:
            needed.add(cls)
    return needed


def main(argv):
    headers = Headers()
    all_files = list(tree_files())
    files = [os.path.abspath(f) for f in argv] if argv else all_files

    # Where each class is defined: Qt's class headers, and the project's own
    # headers; a name that more than one file defines is left out.
    homes = {name: {path} for name, path in qt_classes().items()}
    project = {}
    for path in all_files:
        headers.scan(path)
        for name in headers.defined[path]:
            project.setdefault(name, set()).add(path)
    # A name also defined inside a class elsewhere (LEFileAccess::Reader) may
    # mean that one: left out too.
    anywhere = {}
    for path in all_files:
        for name in headers.local[path]:
            anywhere.setdefault(name, set()).add(path)
    for name, paths in project.items():
        if anywhere.get(name, set()) - paths:
            continue
        if (len(paths) == 1 and next(iter(paths)).endswith(".h") and name not in homes and name[0].isupper()
                and not re.fullmatch(r"[A-Z0-9_]+", name)):
            homes[name] = paths
        elif name in homes and not name.startswith("Q"):
            del homes[name]

    missing = []
    for path in sorted(files):
        headers.scan(path)
        reach = set()
        for inc in headers.includes[path]:
            reach |= headers.reachable(inc)
        own = headers.defined[path] | headers.declared[path]
        # Pointers the file can reach through `->`: its own, and members of
        # the project's headers it includes (one class per name only).
        seen = {}
        for h in [path] + sorted(p for p in reach if not p.startswith(QT)):
            for cls, var in headers.pointers[h]:
                if h == path or MEMBER_RE.match(var):
                    seen.setdefault(var, set()).add(cls)
        pointer_vars = {var: next(iter(c)) for var, c in seen.items() if len(c) == 1}
        # Calls followed by `->`: the function's pointer class, where every
        # function of that name the file can see gives the same one.
        given = {}
        for h in [path] + sorted(reach):
            for cls, fn in headers.returns[h]:
                given.setdefault(fn, set()).add(cls)
        returns = {fn: next(iter(c)) for fn, c in given.items() if len(c) == 1}
        declared = set(own)
        for h in reach:
            declared |= headers.declared.get(h, set()) | headers.defined.get(h, set())
        code = headers.bare[path]
        used = {m.group(1) for m in NAME_RE.finditer(PREPROC_RE.sub(" ", code))
                if code[max(0, m.start() - 2):m.start()] != "::"} & homes.keys()
        whole = whole_uses(code, used, pointer_vars, returns, path.endswith(".h")) & homes.keys()
        for name in sorted(used | whole):
            if name in headers.local[path]:
                continue
            where = homes[name]
            if path in where or where & reach:
                continue
            if name not in whole and name in declared:
                continue
            missing.append((os.path.relpath(path, ROOT), name, sorted(where)[0]))

    for rel, name, home in missing:
        shown = "<" + os.path.basename(home) + ">" if home.startswith(QT) else '"' + os.path.relpath(home, ROOT) + '"'
        print(f"{rel}: uses {name} without including {shown}")
    if missing:
        print(f"check-includes: {len(missing)} missing include(s): every file includes what it uses", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
