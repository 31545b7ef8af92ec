#!/usr/bin/env bash
# The services (services/, with its platform layer) are the lowest layer:
# every other folder builds on them, so none of their files may include a
# header of a folder above them.  This check lists each such include and
# fails when there is one.
#
#   tools/check-layers.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

higher='model|loading|plot|app|docks|charact'
found=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.hh' --include='*.hxx' \
             --include='*.c' --include='*.cc' --include='*.cpp' --include='*.cxx' --include='*.inc' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]((\\.\\./)+)?($higher)/" services)
if [ -n "$found" ]; then
  echo "A file of services/ includes a header of a higher folder:"
  echo "$found"
  exit 1
fi
exit 0
