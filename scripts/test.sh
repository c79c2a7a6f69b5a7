#!/bin/sh
# Installs what the build needs, builds everything and runs the tests.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# Under CI every compiler warning fails the build.
WERROR=OFF
if [ "${CI:-}" = "true" ]; then
    WERROR=ON
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERP_BUILD_TESTS=ON -DERP_BUILD_BENCH=ON \
    -DERP_WERROR="$WERROR"
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-$(nproc)}"
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
# The Debian package from the same build; scripts/check-deb.sh tries it on a
# fresh Debian 12 (too slow and networked for every run).
cpack -G DEB
