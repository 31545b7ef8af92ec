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
# shellcheck source=tools/selftest-harness.sh
. "$(dirname "$0")/selftest-harness.sh"

# The rows (selftest-harness.sh): each at the end of a file, or a file of
# its own.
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

expect_sources_pass
for f in model/netdata.h plot/netplot.h charact/colormap.h app/aboutinfo.h loading/formulas.h docks/tarvosearch.h; do
  [[ -f $tree/$f ]] || fail "the planted rows name $f, which is not in the sources"
done

# Every row planted at once, after an empty line.
fresh
ln -s ../model "$tree/services/modellink"
ln -s ../model/netdata.h "$tree/services/netdatalink.h"
plant_rows '\n%.0s%s\n' 2
# A macro's include is named at the include, the line after its definition.
for i in "${!names[@]}"; do
  [[ ${codes[$i]} == '#define PLANTED_HEADER'* ]] && lines[$i]=$((lines[$i] + 1))
done
# A file of a kind the check does not know.
echo '#include "model/netdata.h"' >"$tree/services/planted.pyx"
expect_each_named "services/planted.pyx: a file of a kind"

# The same texts in comments and in a raw literal include nothing.
fresh
printf '\nconst char *plantedText = R"planted(\n#include "model/netdata.h"\n)planted";\n' >>"$tree/services/utilities.cpp"
expect_comments_pass

finish check-layers-selftest "a file of an unknown kind"
