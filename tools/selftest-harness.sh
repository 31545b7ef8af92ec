# The frame of the checks' self-tests (tools/check-*-selftest.sh), sourced
# by each: a copy of the program's sources to plant in, the table of rows
# planted, the check run on the copy, and the verdict.  The self-test sets
# `src` (the source tree) and `check` (the script under test) first.
#
# A row: what is planted, the file (relative to the tree), the code (its
# first line is the line the check must name) and a text the check's line
# for it must hold.
folders=(services model loading plot app docks charact)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
failed=0
names=() files=() codes=() expects=() lines=()

fail() {
  echo "FAIL: $*"
  failed=1
}

row() {
  names+=("$1") files+=("$2") codes+=("$3") expects+=("$4")
}

# A fresh copy of the program's folders.
fresh() {
  rm -rf "$tree"
  mkdir -p "$tree"
  local f
  for f in "${folders[@]}"; do
    cp -r "$src/$f" "$tree/"
  done
}

# Runs the check on the copy: `status`, and what it said in `output`.
run_check() {
  bash "$check" "$tree" >"$work/said" 2>&1
  status=$?
  output=$(cat "$work/said")
}

# The sources as they are pass.
expect_sources_pass() {
  fresh
  run_check
  if ((status != 0)); then
    fail "the sources as they are do not pass:"$'\n'"$output"
  fi
}

# Appends each row's code to its file with the printf FORMAT (given the
# row's number and its code); the code's first line is OFFSET lines past
# the file's last.
plant_rows() {
  local format=$1 offset=$2 i file before
  for i in "${!names[@]}"; do
    file="$tree/${files[$i]}"
    before=()
    [[ -f $file ]] && mapfile -t before <"$file"
    lines[$i]=$((${#before[@]} + offset))
    # shellcheck disable=SC2059
    printf "$format" "$i" "${codes[$i]}" >>"$file"
  done
}

# The check, run on what is planted, fails with 1 and names each row at its
# file and line, and each of the further texts given.
expect_each_named() {
  local i want
  run_check
  if ((status != 1)); then
    fail "the check ends with $status, not 1, with the ways planted"
  fi
  for i in "${!names[@]}"; do
    want="${files[$i]}:${lines[$i]}: "
    grep -F -- "$want" "$work/said" | grep -q -F -- "${expects[$i]}" ||
      fail "${names[$i]}: not named (\"$want... ${expects[$i]}\")"
  done
  for want in "$@"; do
    grep -q -F -- "$want" "$work/said" || fail "not named: \"$want\""
  done
  if ((failed)); then
    echo "--- the check said:"
    echo "$output"
  fi
}

# The same texts in comments (and whatever else the caller planted in the
# fresh copy before) pass the check.
expect_comments_pass() {
  local i
  for i in "${!names[@]}"; do
    printf '\n/*\n%s\n */\n// %s\n' "${codes[$i]}" "${codes[$i]//$'\n'/ }" >>"$tree/${files[$i]}"
  done
  run_check
  if ((status != 0)); then
    fail "texts in comments are taken for code:"$'\n'"$output"
  fi
}

# The verdict: NAME and what was planted.
finish() {
  if ((failed)); then
    echo "$1: failed"
    exit 1
  fi
  echo "$1: every way planted is named (${#names[@]} ways and $2)"
  exit 0
}
