#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages, when it is
# missing. Safe to run again: it installs nothing that is already there.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have_cmd g++ || need+=(g++)
have_cmd cmake || need+=(cmake)
have_cmd ninja || need+=(ninja-build)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
have_pkg libfaketime || need+=(libfaketime)
have_pkg nlohmann-json3-dev || need+=(nlohmann-json3-dev)
have_cmd scdoc || need+=(scdoc)
have_cmd tmux || need+=(tmux)
[ -x /usr/bin/time ] || need+=(time)
# The manual pages: scdoc turns their sources into roff; man-db checks them.
have_cmd scdoc || need+=(scdoc)
have_cmd man || need+=(man-db)
have_cmd groff || need+=(groff-base)
# QZVIEW's web site is tried in a real browser, headless (view/tests/chromium_test.cpp),
# whose screenshots the test decodes with zlib.
[ -x /usr/bin/chromium ] || need+=(chromium)
have_pkg zlib1g-dev || need+=(zlib1g-dev)
# The real file layer's flushes are checked from outside, under strace
# (tests/flush_order_test.cpp).
have_cmd strace || need+=(strace)
# The logrotate example is checked with logrotate itself.
have_cmd logrotate || need+=(logrotate)
if [ "${QZ_WITH_PACKAGE:-0}" = 1 ]; then
  # The Debian package: dpkg-shlibdeps computes its dependencies, lintian checks it.
  have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
  have_cmd objdump || need+=(binutils)
  have_cmd lintian || need+=(lintian)
fi
if [ "${QZ_WITH_FUZZ:-0}" = 1 ]; then
  have_cmd clang++ || need+=(clang)
  have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)
fi
# The checks of .clang-tidy (scripts/tidy.sh).
if [ "${QZ_WITH_TIDY:-0}" = 1 ]; then
  have_cmd run-clang-tidy || need+=(clang-tidy)
fi

# The Windows build: the MinGW-w64 cross compiler (the -posix variant, which
# has std::thread and std::mutex), wine to run its programs and tests, and
# zip and unzip for the package scripts/build-windows.sh makes and checks.
if [ "${QZ_WITH_WINDOWS:-0}" = 1 ]; then
  have_cmd x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
  have_pkg wine || need+=(wine)
  have_pkg wine64 || need+=(wine64)
  have_cmd zip || need+=(zip)
  have_cmd unzip || need+=(unzip)
  [ -d /usr/src/googletest ] || need+=(googletest)
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if have_cmd sudo; then sudo="sudo"; else
      echo "setup: these Debian packages are missing and I am not root: ${need[*]}" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}"
fi
