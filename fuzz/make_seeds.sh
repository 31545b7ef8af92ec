#!/usr/bin/env bash
# Builds the seed corpus of every harness from the test fixtures, the demo
# workspace, the default user files and fuzz/seeds/: make_seeds.sh OUTDIR
# makes OUTDIR/<harness>/ (existing files are kept).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$1
d=$src/tests/data
demo=$src/examples/demo
u=$src/resources/user
SEP=$'\n#@@#\n'

seed() {   # seed HARNESS NAME FILE...   copies files as seeds (missing ones skipped)
  local h=$1; shift
  mkdir -p "$out/$h"
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$out/$h/$(basename "$(dirname "$f")")_$(basename "$f")"
  done
  return 0
}
joined() {  # joined HARNESS NAME FILE...   one seed of the files joined by the separator ("-" = empty part)
  local h=$1 name=$2; shift 2
  mkdir -p "$out/$h"
  local first=1
  {
    for f in "$@"; do
      [ $first = 1 ] || printf '%s' "$SEP"
      first=0
      [ "$f" = - ] || [ ! -f "$f" ] || cat "$f"
    done
  } > "$out/$h/$name"
}
prefixed() { # prefixed HARNESS BYTE FILE...   seeds with one leading byte
  local h=$1 b=$2; shift 2
  mkdir -p "$out/$h"
  for f in "$@"; do
    [ -f "$f" ] && { printf '%s' "$b"; cat "$f"; } > "$out/$h/${b}_$(basename "$f")"
  done
  return 0
}

# Per-harness hand-made seeds.
for dir in "$src"/fuzz/seeds/*/; do
  [ -d "$dir" ] || continue
  h=$(basename "$dir")
  mkdir -p "$out/$h"
  cp "$dir"* "$out/$h/" 2>/dev/null || true
done

seed fuzz_generalsettings "$u/generalsettings.csv" "$d"/bad/generalsettings*
seed fuzz_attributes "$u/Attribute.csv" "$d/attribute_small.csv" "$d/userfiles/Attribute.csv" "$d"/bad/attribute_*.csv
seed fuzz_templates "$d/userfiles/netlist_templates.csv" "$d"/bad/netlist_templates*.csv
seed fuzz_customtypes "$d/userfiles/TestNewTarvoTypes.json" "$d"/bad/custom_types*.json
seed fuzz_caseconfig "$demo/case1/demo.geom.cfg" "$d"/openroad/ws/*/*.geom.cfg
seed fuzz_solverconfig "$demo"/case1/scen*/solverconfig.jsn
seed fuzz_tsoil "$u/tsoil_tamb.txt"
seed fuzz_favorites "$u/favorites.txt" "$u/scenprops.txt"
seed fuzz_netlist "$demo/net_subassemblies/compstation.geom" "$d"/netlist_*.geom "$d/bad/netlist_broken.geom"
seed fuzz_geom "$demo/case1/demo.geom" "$d/reader/net.geom" "$d"/netcheck/*.net "$d"/openroad/ws/*/*.geom "$d/bad/reader_broken.geom"
seed fuzz_gas "$d/reader/scen/gas.txt" "$d/bad/gas_broken.txt"
seed fuzz_geomjsn "$demo/case1/demo.geom.jsn"
seed fuzz_gasparjsn "$demo"/case1/scen*/*.gaspar.jsn
for s in scen1 scen2; do
  joined fuzz_scenconfig "$s" - "$demo/case1/$s/solverconfig.jsn" "$demo/case1/$s/scenconfig.jsn"
  c=$demo/case1/$s/$s
  joined fuzz_scen "demo_$s" "$demo/case1/demo.geom" "$c.scen" "$c.fix" "$c.gaspar" "$c.res"
  joined fuzz_scenjsn "demo_$s" "$demo/case1/demo.geom.jsn" "$c.scen.jsn" "$c.fix.jsn" "$c.gaspar.jsn" "$c.res.jsn"
  seed fuzz_scenjsn "$c.res.sub.jsn"
done
r=$d/reader/scen/net
joined fuzz_scen reader "$d/reader/net.geom" "$r.scen" "$r.fix" "$r.gaspar" "$r.res"
joined fuzz_scen reader_bad "$d/reader/net.geom" "$d/bad/reader_broken.scen"
joined fuzz_scen reader_ressub "$d/reader/net.geom" "$r.res.sub"
for f in "$demo/workspace.formulas" "$demo/case1/demo.formulas" "$demo/net_subassemblies/compstation.formulas"; do
  prefixed fuzz_formulafile $'\x00' "$f"
  prefixed fuzz_formulafile $'\x02' "$f"
  seed fuzz_formulaapply "$f"
done
for f in "$demo"/case1/scen*/new_constraints.csv "$demo/net_subassemblies/compstation.geom.csv"; do
  prefixed fuzz_formulafile $'\x01' "$f"
  prefixed fuzz_formulafile $'\x03' "$f"
done
# Expressions: the fourth field of every formula and constraint line.
mkdir -p "$out/fuzz_expression"
i=0
for f in "$demo/workspace.formulas" "$demo/case1/demo.formulas" "$demo/net_subassemblies/compstation.formulas" \
         "$demo"/case1/scen*/new_constraints.csv "$demo/net_subassemblies/compstation.geom.csv"; do
  while IFS=';' read -r _ _ _ expr _; do
    [ -n "$expr" ] || continue
    i=$((i + 1))
    printf '%s' "$expr" > "$out/fuzz_expression/expr_$i"
  done < <(grep -v '^#' "$f" | tail -n +2)
done
# Whole workspace: the demo network with its compressor-station template
# (renamed to the harness's template name "tpl").
t=$demo/net_subassemblies/compstation
tmp=$(mktemp -d)
sed 's/variant=compstation/variant=tpl/' "$demo/case1/demo.geom" > "$tmp/net.geom"
joined fuzz_workspace demo "$tmp/net.geom" "$t.geom" "$t.formulas" "$t.geom.csv" -
joined fuzz_workspace demo_scen "$tmp/net.geom" "$t.geom" "$t.formulas" "$t.geom.csv" "$demo/case1/scen1/scen1.scen"
joined fuzz_workspace openroad "$d/openroad/ws/caseA/caseA.geom" - - - "$d/openroad/ws/caseA/sA/sA.scen"
rm -rf "$tmp"
# Characteristic databases: the fixtures, the constructor's pair of files and
# the demo database.
seed fuzz_charact "$d"/charact/*.txt "$demo/case1/verdichter_daten.txt"
joined fuzz_charact ctor_pair "$d/charact/ctor/verdichter_daten.txt" "$d/charact/ctor/generic_daten.txt"
# The case's view files: the view settings table, the plot settings, the
# categories; the sub-network symbol table with the demo's symbol (its line
# pointed at the input's own first SVG file, "@/a.svg").
seed fuzz_vfd "$demo/case1/vfd.csv"
seed fuzz_plotsettings "$demo/case1/plotsettings.ini"
seed fuzz_catdef "$demo/case1/catdef.csv"
seed fuzz_svgsymbols "$demo/case1/svg_symbols.csv" "$demo"/case1/scen*/svg_symbols.csv
tmp=$(mktemp -d)
sed 's|;:/.*$|;@/a.svg|' "$demo/case1/svg_symbols.csv" > "$tmp/svg_symbols.csv"
joined fuzz_svgsymbols demo_svg "$tmp/svg_symbols.csv" "$t.svg" "$t.svg"
rm -rf "$tmp"
# Files of tests/data/bad/<harness name without "fuzz_">/ seed their harness.
for dir in "$d"/bad/*/; do
  [ -d "$dir" ] || continue
  h=fuzz_$(basename "$dir")
  [ -f "$src/fuzz/$h.cpp" ] && mkdir -p "$out/$h" && cp "$dir"* "$out/$h/" 2>/dev/null || true
done
exit 0
