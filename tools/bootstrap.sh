#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need,
# then configures and builds into build/. Safe to run again: quiet when all is there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake g++ make pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc unixodbc-dev odbc-postgresql tdsodbc libsqliteodbc
  libzip-dev libpugixml-dev libxlsxwriter-dev libsodium-dev
  postgresql python3-openpyxl fonts-thai-tlwg fontconfig
  xdg-utils
)
# Extra packages a layer asks for (one name a line, # for comments).
if [ -f "$here/tools/packages.extra" ]; then
  while read -r p; do
    p=${p%%#*}; p=$(echo "$p" | xargs)
    [ -n "$p" ] && packages+=("$p")
  done < "$here/tools/packages.extra"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
log="$here/build/build.log"
# -l: start no new compile while the machine's load is above its core count,
# so that several builds at once share the cores instead of thrashing.
if ! cmake --build "$here/build" -j "$jobs" -- -l "$jobs" >"$log" 2>&1; then
  grep -E -A5 'error|Error' "$log" | head -n 80
  echo "bootstrap: build failed (full log: $log)" >&2
  exit 1
fi
