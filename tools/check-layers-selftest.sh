#!/usr/bin/env bash
# Tries tools/check-layers.sh as a reviewer would.  In a copy of the
# program's sources it plants each way a file of services/ can include a
# header of a higher folder (a path through "..", relative to the including
# file, in angle brackets, through a link, over a continued line, in each
# kind of source file, by a macro, a file of an unknown kind) and checks
# that the check fails and names each one at its file and line.  The same
# texts inside comments and a raw literal must not fail it, and the sources
# as they are must pass.
#
#   tools/check-layers-selftest.sh [SOURCE_DIR]
set -u
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$src/tools/check-layers.sh"
folders=(services model loading plot app docks charact)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

fresh() {
  rm -rf "$tree"
  mkdir -p "$tree"
  local f
  for f in "${folders[@]}"; do
    cp -r "$src/$f" "$tree/"
  done
}

run_check() {
  bash "$check" "$tree" >"$work/said" 2>&1
  status=$?
  output=$(cat "$work/said")
}

# The rows: what is planted, the file, the code (its first line is the
# line named), and what the check must say of it.  Each is added at the end
# of its file, or is a file of its own.
names=() files=() codes=() expects=()
row() {
  names+=("$1") files+=("$2") codes+=("$3") expects+=("$4")
}
row "a path through the lowest folder and back" services/utilities.cpp \
  '#include "services/../model/netdata.h"' "names model/netdata.h"
row "a path relative to the including file" services/units.cpp \
  '#include "../plot/netplot.h"' "names plot/netplot.h"
row "a path through a subfolder and back twice" services/platform/stackwalker.cpp \
  '#include "../../charact/colormap.h"' "names charact/colormap.h"
row "a path with a dot" services/tarvomsg.cpp \
  '#include "./../app/aboutinfo.h"' "names app/aboutinfo.h"
row "a name in angle brackets" services/fileaccess.cpp \
  '#include <loading/formulas.h>' "names loading/formulas.h"
row "a plain name of the higher folder" services/startup.cpp \
  '#include "docks/tarvosearch.h"' "names docks/tarvosearch.h"
row "blanks around the hash" services/safewrite.cpp \
  '  #  include "model/netdata.h"' "names model/netdata.h"
row "a line continued" services/svgsafety.cpp \
  $'#include \\\n    "model/netdata.h"' "names model/netdata.h"
row "a header that is no longer there" services/picturebound.cpp \
  '#include "services/../model/gone.h"' "names model/gone.h"
row "an include_next" services/stylesheetimages.cpp \
  '#include_next "model/netdata.h"' "names model/netdata.h"
row "a folder linked into services" services/tarvoenv.cpp \
  '#include "services/modellink/netdata.h"' "names model/netdata.h"
row "a header linked into services" services/units.h \
  '#include "netdatalink.h"' "names model/netdata.h"
row "a name made by a macro" services/tarvodialogs.cpp \
  $'#define PLANTED_HEADER "model/netdata.h"\n#include PLANTED_HEADER' "whose name this check cannot read"
# Every source suffix, each in a file of its own.
n=0
for suffix in .h .hpp .hh .hxx .h++ .H .c .cc .cp .cpp .cxx .c++ .C .inl .inc .ipp .tpp .tcc .txx .ixx .cppm \
  .ccm .cxxm .c++m .mpp .cu .cuh .m .mm; do
  n=$((n + 1))
  row "an include in a $suffix file" "services/planted$n$suffix" '#include "model/netdata.h"' \
    "names model/netdata.h"
done

fresh
run_check
if ((status != 0)); then
  fail "the sources as they are do not pass:"$'\n'"$output"
fi
for f in model/netdata.h plot/netplot.h charact/colormap.h app/aboutinfo.h loading/formulas.h docks/tarvosearch.h; do
  [[ -f $tree/$f ]] || fail "the planted rows name $f, which is not in the sources"
done

# Every row planted at once: each is named at its place.
fresh
ln -s ../model "$tree/services/modellink"
ln -s ../model/netdata.h "$tree/services/netdatalink.h"
lines=()
for i in "${!names[@]}"; do
  file="$tree/${files[$i]}"
  before=()
  [[ -f $file ]] && mapfile -t before <"$file"
  lines[$i]=$((${#before[@]} + 2))
  printf '\n%s\n' "${codes[$i]}" >>"$file"
done
# A macro's include is named at the include, the line after its definition.
for i in "${!names[@]}"; do
  [[ ${codes[$i]} == '#define PLANTED_HEADER'* ]] && lines[$i]=$((lines[$i] + 1))
done
# A file of a kind the check does not know.
echo '#include "model/netdata.h"' >"$tree/services/planted.pyx"
run_check
if ((status != 1)); then
  fail "the check ends with $status, not 1, with the ways planted"
fi
for i in "${!names[@]}"; do
  want="${files[$i]}:${lines[$i]}: "
  grep -F -- "$want" "$work/said" | grep -q -F -- "${expects[$i]}" ||
    fail "${names[$i]}: not named (\"$want... ${expects[$i]}\")"
done
grep -q -F "services/planted.pyx: a file of a kind" "$work/said" || fail "not named: the .pyx file"
if ((failed)); then
  echo "--- the check said:"
  echo "$output"
fi

# The same texts in comments and in a raw literal include nothing.
fresh
for i in "${!names[@]}"; do
  file="$tree/${files[$i]}"
  printf '\n/*\n%s\n */\n// %s\n' "${codes[$i]}" "${codes[$i]//$'\n'/ }" >>"$file"
done
printf '\nconst char *plantedText = R"planted(\n#include "model/netdata.h"\n)planted";\n' >>"$tree/services/utilities.cpp"
run_check
if ((status != 0)); then
  fail "texts in comments are taken for code:"$'\n'"$output"
fi

if ((failed)); then
  echo "check-layers-selftest: failed"
  exit 1
fi
echo "check-layers-selftest: every way planted is named (${#names[@]} ways and a file of an unknown kind)"
exit 0
