# Sourced by run.sh and test.sh: installs the Debian packages the build needs
# when any is missing (with sudo when not root).
TARVO_PACKAGES="cmake ninja-build g++ pkg-config ccache qtbase5-dev libqt5svg5-dev libqt5opengl5-dev libqwt-qt5-dev libmuparserx-dev xvfb xauth libiberty-dev"
_missing=""
for _p in $TARVO_PACKAGES; do
  dpkg-query -W -f='${Status}' "$_p" 2>/dev/null | grep -q "install ok installed" || _missing="$_missing $_p"
done
if [ -n "$_missing" ]; then
  echo "Installing missing packages:$_missing"
  _sudo=""
  [ "$(id -u)" -ne 0 ] && _sudo="sudo"
  $_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $_sudo apt-get install -y -qq --no-install-recommends $_missing
fi
unset _missing _p _sudo
