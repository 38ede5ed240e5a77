#!/usr/bin/env bash
# Bootstraps, builds and starts the program on the embedded SQLite default.
# The working folder is run/ in the checkout: settings, connections file,
# data/*.sqlite and the report folder live there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Only what the program needs; tools/test.sh builds the tests.
"$here/tools/bootstrap.sh" budgetcontrol budgetdb report_templates
work="$here/run"
mkdir -p "$work"
if [ -x "$here/build/db/budgetdb" ] && [ ! -f "$work/data/DB_MIS1.sqlite" ]; then
  echo "run: creating the demo databases in run/data/"
  "$here/build/db/budgetdb" demo --workdir "$work"
fi
if [ -d "$here/build/reports_out" ]; then
  mkdir -p "$work/reports"
  cp -n "$here"/build/reports_out/*.xlsx "$work/reports/" 2>/dev/null || true
fi
cd "$work"
exec "$here/build/app/budgetcontrol" "$@"
