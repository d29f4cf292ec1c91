#!/usr/bin/env bash
# Installs what building and testing sorn needs: cmake, ninja, a C and C++
# compiler (gcc and clang), GNU m4, bison, GoogleTest, Graphviz (the tests
# render the --graph output with dot) and ICU (the Unicode data of the
# generator's UTF-8 mode).
# As root it installs missing packages with apt-get; otherwise it lists the
# packages to install and stops.
set -euo pipefail

packages=(cmake ninja-build g++ gcc clang m4 bison libgtest-dev make pkg-config autoconf man-db meson graphviz libicu-dev)
have() { command -v "$1" >/dev/null 2>&1; }

missing=()
for pkg in "${packages[@]}"; do
  case "$pkg" in
    ninja-build) have ninja || missing+=("$pkg") ;;
    libgtest-dev) [ -e /usr/include/gtest/gtest.h ] || missing+=("$pkg") ;;
    libicu-dev) [ -e /usr/include/unicode/uniset.h ] || missing+=("$pkg") ;;
    man-db) have man || missing+=("$pkg") ;;
    graphviz) have dot || missing+=("$pkg") ;;
    *) have "$pkg" || missing+=("$pkg") ;;
  esac
done
# GNU m4 is required: another m4 lacks the m4_ builtins sorn relies on.
if have m4 && ! m4 --version 2>/dev/null | grep -q 'GNU M4'; then
  missing+=(m4)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && have apt-get; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: please install these packages first (for example: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi
