#!/bin/sh
# Runs clang-tidy (checks in .clang-tidy) over every source file under src/,
# with the compile commands of a configured build folder. Exits non-zero on
# any finding. Usage: [TIDY_JOBS=n] scripts/tidy.sh [build folder, default build]
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${BUILD_DIR:-build}}
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    echo "No $BUILD_DIR/compile_commands.json: configure and build first (scripts/test.sh)." >&2
    exit 2
fi
# The generated moc sources must exist for the headers they include.
cmake --build "$BUILD_DIR" --target erp_core erp_ui app
exec run-clang-tidy -p "$BUILD_DIR" -j "${TIDY_JOBS:-$(nproc)}" -quiet "$(pwd)/src/"
