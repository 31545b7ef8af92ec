#!/usr/bin/env bash
# The services (services/, with its platform layer) are the lowest layer:
# every other folder builds on them, so none of their files may include a
# header of a folder above them.  This check lists each such include and
# fails when there is one.
#
#   tools/check-layers.sh [SOURCE_DIR]
#
# Each include is resolved to the file it names, as the compiler does with
# the project root as include path: a quoted name first beside the including
# file, then below the root; "..", "." and links are followed
# ("services/../model/netdata.h" is model/netdata.h).  A name that reaches
# no file is judged by its normalised forms.  Every file of services/ with a
# C or C++ suffix is read (tools/sourcetext.py lists them: headers, sources,
# inline and template parts .ipp .inl .tpp, module interfaces, CUDA ...),
# comments left out; a file of a kind the check does not know, and an
# include whose name it cannot read (one made by a macro), fail it.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
tools=$(cd "$(dirname "$0")" && pwd)
cd "$root" || exit 2
command -v python3 >/dev/null || { echo "check-layers: python3 is needed"; exit 2; }

exec python3 - "$root" "$tools" <<'PYTHON'
import sys

root, tools = sys.argv[1], sys.argv[2]
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, tools)
import sourcetext  # noqa: E402

LOWEST = "services"
HIGHER = {"model", "loading", "plot", "app", "docks", "charact"}


def folder_of(relpath):
    return relpath.replace("\\", "/").split("/", 1)[0]


findings = []
sources, unknown = sourcetext.walk_sources(root, [LOWEST])
for path in unknown:
    findings.append("%s: a file of a kind this check does not know; add its suffix to SOURCE_SUFFIXES "
                    "(code) or OTHER_SUFFIXES in tools/sourcetext.py" % path)
for path in sources:
    for inc in sourcetext.includes(root, path):
        if not inc.written:
            findings.append("%s:%d: an include whose name this check cannot read (made by a macro?); "
                            "write the name" % (path, inc.line))
            continue
        if inc.resolved is not None:
            named = [inc.resolved] if folder_of(inc.resolved) in HIGHER else []
        else:
            named = [c for c in inc.candidates if folder_of(c) in HIGHER]
        if named:
            findings.append("%s:%d: #include %s names %s, a header of a higher folder" %
                            (path, inc.line, inc.written, named[0]))

if findings:
    print("A file of services/ includes a header of a higher folder, or cannot be checked:")
    for f in findings:
        print(f)
    sys.exit(1)
print("check-layers: no file of services/ includes a header of a higher folder (%d files)" % len(sources))
sys.exit(0)
PYTHON
