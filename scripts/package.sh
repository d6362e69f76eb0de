#!/usr/bin/env bash
# Builds the Debian package perchkin_<version>_<arch>.deb: a release build
# with Debian's hardening flags, installed under /usr and packed by CPack,
# its dependencies worked out by dpkg-shlibdeps.
# Usage: scripts/package.sh [OUTPUT_DIR]   (default: out/)
# Then: sudo apt install ./out/perchkin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
out=$(realpath -m "${1:-out}")
build=build/package
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS only when a build folder is first made, and
# CPPFLAGS (where _FORTIFY_SOURCE is) never: all of them are given here.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPERCHKIN_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
    -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out/.cpack" >/dev/null)
mv "$out"/.cpack/perchkin_*.deb "$out"/
rm -rf "$out/.cpack"
ls "$out"/perchkin_*.deb
