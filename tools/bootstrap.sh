#!/usr/bin/env bash
# Installs the Debian packages that build and run the program
# (tools/packages.program), and with --tests those that only the tests need
# (tools/packages.tests); then builds into build/ the targets named as
# arguments, or everything:
#
#     tools/bootstrap.sh [--tests] [target ...]
#
# Safe to run again: quiet when all is there, and quick when nothing changed
# since the last build of the same targets. Long steps say what they do in
# plain lines (CI has no terminal): the packages it installs, then apt's and
# the build's progress as percentages on one line each; the build's full
# output is kept in build/build.log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

say() { echo "bootstrap: $*"; }

# The percentage line of a long step: a heading, then the percentage each time
# the work passes another tenth ("0% 10% ... 100%"), on one line.
progress_kind=""
progress_last=-1
progress_at() { # kind heading percent
  if [ "$1" != "$progress_kind" ]; then
    if [ -n "$progress_kind" ]; then printf '\n'; fi
    printf '%s' "$2"
    progress_kind=$1
    progress_last=-1
  fi
  local tenth=$(( 10#$3 / 10 * 10 ))
  if [ "$tenth" -gt "$progress_last" ]; then
    printf ' %d%%' "$tenth"
    progress_last=$tenth
  fi
}
progress_end() {
  if [ -n "$progress_kind" ]; then printf '\n'; fi
  progress_kind=""
}

# Reads apt's status lines ("dlstatus:<n>:<percent>:<text>",
# "pmstatus:<package>:<percent>:<text>") into one percentage line for the
# download and one for unpacking and setting up; other lines go to the file $1.
apt_progress() {
  local line field percent
  local -a fields
  while IFS= read -r line; do
    case "$line" in
      dlstatus:* | pmstatus:*)
        IFS=: read -r -a fields <<<"$line"
        percent=""
        for field in "${fields[@]:2}"; do
          if [[ $field =~ ^([0-9]+)(\.[0-9]+)?$ ]]; then percent=${BASH_REMATCH[1]}; break; fi
        done
        [ -n "$percent" ] || continue
        if [[ $line == dlstatus:* ]]; then
          progress_at download "bootstrap: downloading:" "$percent"
        else
          progress_at install "bootstrap: unpacking and setting up:" "$percent"
        fi
        ;;
      *) printf '%s\n' "$line" >>"$1" ;;
    esac
  done
  progress_end
}

# Reads make's "[ 42%] ..." lines into one percentage line headed $1, once the
# build compiles, links or generates something: an up-to-date build prints
# nothing.
build_progress() {
  local line working=0
  while IFS= read -r line; do
    if [ "$working" -eq 0 ]; then
      case "$line" in
        *"] Building C"* | *"] Linking C"* | *"] Report template "*) working=1 ;;
        *) continue ;;
      esac
    fi
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then progress_at build "$1" "${BASH_REMATCH[1]}"; fi
  done
  progress_end
}

# The packages: those that build and run the program, and with --tests those
# that only the tests need (tools/packages.program, tools/packages.tests).
lists=("$here/tools/packages.program")
if [ "${1:-}" = "--tests" ]; then
  lists+=("$here/tools/packages.tests")
  shift
fi
# Read without a process per line, so that a start with nothing to do is
# quick.
packages=()
for list in "${lists[@]}"; do
  while read -r p _; do
    case "$p" in "" | "#"*) continue ;; esac
    packages+=("$p")
  done <"$list"
done

# One dpkg-query for all of them: those it does not list as installed are
# missing.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  say "installing ${#missing[@]} Debian packages${SUDO:+ with sudo}: ${missing[*]}"
  say "updating the package lists"
  $SUDO apt-get update -qq
  # sudo drops the environment: the frontend goes through env. apt's status
  # lines come on standard output (sudo closes other descriptors).
  aptlog=$(mktemp /tmp/budget-apt.XXXXXX)
  if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
       -o APT::Status-Fd=1 "${missing[@]}" | apt_progress "$aptlog"; then
    tail -n 30 "$aptlog" >&2
    echo "bootstrap: installing the packages failed" >&2
    rm -f "$aptlog"
    exit 1
  fi
  rm -f "$aptlog"
fi

# A build is skipped while nothing it needs changed since its last success
# for the same targets: no source is newer than the stamp that success left,
# and every file the targets make is there (build/outputs/ lists them a
# target a file: a program deleted, or a clean of the build, is built again).
# Sources are the files and folders of the checkout; the build folders, run/
# (the program's working folder) and .git/ are not, and neither is the
# checkout's top folder itself, whose time changes when run/ or a build
# folder is made. A file added, removed or renamed in a folder below it
# changes that folder's time, so it is seen too (of the top folder's own
# files, a changed or added one is seen; none can go without breaking the
# build anyway).
stamp="$here/build/.built-${*:-all}"
stamp=${stamp// /+}
outputs_there() {
  local -a lists=()
  local list path
  if [ $# -eq 0 ]; then
    lists=("$here"/build/outputs/*)
  else
    for list in "$@"; do lists+=("$here/build/outputs/$list"); done
  fi
  for list in "${lists[@]}"; do
    [ -f "$list" ] || return 1
    while IFS= read -r path; do
      [ -z "$path" ] || [ -e "$path" ] || return 1
    done <"$list"
  done
}
if [ -f "$stamp" ] && [ -f "$here/build/CMakeCache.txt" ] && outputs_there "$@" \
   && [ -z "$(find "$here" -mindepth 1 \( -path "$here/build" -o -path "$here/build-*" -o -path "$here/run" \
                                          -o -path "$here/.git" \) -prune -o -newer "$stamp" -print -quit)" ]; then
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
# Configure once; later builds configure again by themselves when a
# CMakeLists.txt changed.
if [ ! -f "$here/build/CMakeCache.txt" ]; then
  say "configuring the build in build/"
  cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
log="$here/build/build.log"
# -l: start no new compile while the machine's load is above its core count,
# so that several builds at once share the cores instead of thrashing.
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
status=0
started=$(mktemp "$here/build/.building.XXXXXX")
cmake --build "$here/build" "${targets[@]}" -j "$jobs" -- -l "$jobs" 2>&1 | tee "$log" \
  | build_progress "bootstrap: building (full log: build/build.log):" || status=$?
if [ "$status" -ne 0 ]; then
  rm -f "$started"
  grep -E -A5 'error|Error' "$log" | head -n 80
  echo "bootstrap: build failed (full log: $log)" >&2
  exit 1
fi
# The stamp takes the time the build started: a file changed while it ran
# is built next time.
mv -f "$started" "$stamp"
