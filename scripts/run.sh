#!/bin/sh
# Installs what the build needs, builds the program and starts it on the
# local database of the current user.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-run}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DERP_BUILD_TESTS=OFF -DERP_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)" --target brivane_erp_ostrel_server
exec "$BUILD_DIR/bin/brivane_erp_ostrel_server" "$@"
