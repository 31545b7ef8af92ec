# Sourced by run.sh, test.sh and the opt-in fuzz and sanitizer scripts:
# installs the Debian packages the build needs when any is missing (with sudo
# when not root).
TARVO_PACKAGES="cmake ninja-build g++ pkg-config ccache qtbase5-dev libqt5svg5-dev libqt5opengl5-dev libqwt-qt5-dev qt5-image-formats-plugins libmuparserx-dev xvfb xauth libiberty-dev"

# tarvo_install_missing PACKAGE...: installs those of the packages that are not
# installed yet.
tarvo_install_missing() {
  local missing="" p as_root=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -n "$missing" ] || return 0
  echo "Installing missing packages:$missing"
  if [ "$(id -u)" -ne 0 ]; then as_root="sudo"; fi
  $as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
}

# shellcheck disable=SC2086
tarvo_install_missing $TARVO_PACKAGES
