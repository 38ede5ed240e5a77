#!/usr/bin/env bash
# Bootstraps (the program's packages and those of the tests), builds and
# runs every test (headless, no network).
# A PostgreSQL server is started for the run and stopped afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/bootstrap.sh" --tests

source "$here/tools/pgtest.sh"
trap pg_stop EXIT
pg_start

export QT_QPA_PLATFORM=offscreen
cd "$here/build"
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
