"""The program's sources as the checks of tools/ read them: which files are
code, their text without comments, and the files their includes name.

Used by tools/check-file-door.sh and tools/check-layers.sh (each puts this
folder on Python's path), so that both know the same kinds of file and
resolve an include the same way.
"""
import os
import re

# Suffixes of C and C++ code (sources, headers, inline and template parts,
# module interfaces, CUDA, Objective-C++): every one is read.
SOURCE_SUFFIXES = {".c", ".cc", ".cp", ".cpp", ".cxx", ".c++", ".C", ".h", ".hh", ".hpp", ".hxx", ".h++",
                   ".H", ".inl", ".inc", ".ipp", ".tpp", ".tcc", ".txx", ".ixx", ".cppm", ".ccm", ".cxxm",
                   ".c++m", ".mpp", ".cu", ".cuh", ".m", ".mm"}
# Suffixes of files that hold no code the compiler reads as C or C++.
OTHER_SUFFIXES = {".txt", ".cmake", ".ui", ".qrc", ".md", ".json", ".svg", ".png", ".ico", ".qss", ".csv"}

# Comments, literals (whose contents are no code) and what lies between.
_TOKEN = re.compile(
    r"(?P<lc>//(?:[^\n\\]|\\.|\\\n)*)|(?P<bc>/\*.*?(?:\*/|\Z))"
    r"|(?P<raw>(?:u8|u|U|L)?R\"(?P<d>[^()\\ \n]{0,16})\(.*?(?:\)(?P=d)\"|\Z))"
    r"|(?P<str>\"(?:\\.|[^\"\\\n])*\"?)|(?P<chr>'(?:\\.|[^'\\\n])*'?)|(?P<other>[^/\"'RuUL]+|.)",
    re.S)


def without_comments(src):
    """The code with each comment, and the inside of each raw literal,
    turned into blanks; its lines (and so its line numbers) are kept."""
    out = []
    for m in _TOKEN.finditer(src):
        text = m.group(0)
        if m.lastgroup in ("lc", "bc"):
            out.append(re.sub(r"[^\n]", " ", text))
        elif m.lastgroup in ("raw", "d"):
            # A raw literal may hold lines that read as directives.
            out.append('R""' + re.sub(r"[^\n]", " ", text[3:]))
        else:
            out.append(text)
    return "".join(out)


def read_source(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def walk_sources(root, folders):
    """The code files below `folders` (relative to `root`, sorted), and the
    files of a kind neither code nor known."""
    sources, unknown = [], []
    for top in folders:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                path = os.path.relpath(os.path.join(folder, name), root)
                suffix = os.path.splitext(name)[1]
                if suffix in SOURCE_SUFFIXES:
                    sources.append(path)
                elif suffix not in OTHER_SUFFIXES:
                    unknown.append(path)
    return sources, unknown


# A directive: "#", blanks, the word (a line continued by a backslash is one).
_DIRECTIVE = re.compile(r"[ \t]*#[ \t]*(include_next|include|import)\b[ \t]*(.*)$", re.S)
_NAMED = re.compile(r"(\"([^\"\n]*)\"|<([^>\n]*)>)")


def _logical_lines(code):
    """Each line as the preprocessor reads it (a line ended by a backslash
    goes on in the next), with the number of its first line."""
    start, parts = None, []
    for number, text in enumerate(code.split("\n"), 1):
        if start is None:
            start = number
        if text.endswith("\\"):
            parts.append(text[:-1])
            continue
        parts.append(text)
        yield start, " ".join(parts)
        start, parts = None, []
    if parts:
        yield start, " ".join(parts)


class Include:
    def __init__(self, line, written, resolved, candidates):
        self.line = line            # its line in the including file
        self.written = written      # as written ("" when no name is written: a macro)
        self.resolved = resolved    # the file it names, relative to the root (None: none there)
        self.candidates = candidates  # the names it may stand for, normalised, relative to the root


def includes(root, path, code=None):
    """The includes of the file `path` (relative to `root`): each resolved
    as the compiler does with the root as include path, a quoted name first
    beside the including file.  A name that reaches a file of the tree
    (through "..", links or not) is that file; otherwise its candidates are
    the names normalised."""
    if code is None:
        code = without_comments(read_source(os.path.join(root, path)))
    real_root = os.path.realpath(root)
    found = []
    for line, text in _logical_lines(code):
        m = _DIRECTIVE.match(text)
        if not m:
            continue
        named = _NAMED.match(m.group(2).strip())
        if not named:
            found.append(Include(line, "", None, []))
            continue
        name = named.group(2) if named.group(2) is not None else named.group(3)
        tries = [name] if named.group(3) is not None else [os.path.join(os.path.dirname(path), name), name]
        candidates, resolved = [], None
        for t in tries:
            full = os.path.normpath(os.path.join(root, t))
            candidates.append(os.path.relpath(full, root))
            if resolved is None and os.path.isfile(full):
                resolved = os.path.relpath(os.path.realpath(full), real_root)
        found.append(Include(line, named.group(1), resolved, candidates))
    return found
