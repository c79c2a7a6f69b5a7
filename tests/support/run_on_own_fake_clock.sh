#!/bin/sh
# Runs a test program on a fake clock file of its own, so that two runs of the
# suite at the same time do not move each other's clock.
set -u
library=$1
shift
clock=$(mktemp "${TMPDIR:-/tmp}/erp-fake-clock.XXXXXX") || exit 1
trap 'rm -f "$clock"' EXIT
trap 'exit 143' INT TERM
LD_PRELOAD=$library FAKETIME_TIMESTAMP_FILE=$clock FAKETIME_NO_CACHE=1 "$@"
