#!/usr/bin/env bash
# tools/bootstrap.sh skips a build only while nothing the build needs has
# changed: run on a small checkout of its own, with a stand-in for cmake that
# notes each build and makes the files the targets list in build/outputs/.
#
#     tst_quickstart.sh <source folder>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/budget-quickstart.XXXXXX)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
bin=$work/bin
builds=$work/builds
mkdir -p "$tree/tools" "$tree/src" "$tree/build" "$work/outputs" "$bin"
cp "$source_dir/tools/bootstrap.sh" "$tree/tools/"
echo "# none" >"$tree/tools/packages.program"
echo "# none" >"$tree/tools/packages.tests"
echo "project(x)" >"$tree/CMakeLists.txt"
echo "int main() {}" >"$tree/src/main.cpp"
echo "int f() { return 1; }" >"$tree/src/f.cpp"
touch "$tree/build/CMakeCache.txt"
# What the configure step writes into build/outputs/.
echo "$tree/build/app/program" >"$work/outputs/program"
printf '%s\n' "$tree/build/templates/a.xlsx" "$tree/build/templates/b.xlsx" >"$work/outputs/templates"

# The stand-in for cmake: a build notes its targets, writes build/outputs/
# again (as configuring does) and makes every file that it lists.
cat >"$bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
if [ "$1" = "--build" ]; then
  echo "$*" >>"$BUILDS"
  cp -r "$OUTPUTS" "$2/"
  cat "$2"/outputs/* | while IFS= read -r path; do mkdir -p "$(dirname "$path")"; : >"$path"; done
  echo "[100%] Built target program"
fi
STANDIN
chmod +x "$bin/cmake"
export BUILDS=$builds OUTPUTS=$work/outputs

failures=0
start() { # targets...
  : >"$builds"
  PATH="$bin:$PATH" bash "$tree/tools/bootstrap.sh" "$@" >"$work/out" 2>&1 || {
    echo "bootstrap failed:"; cat "$work/out"; return 1; }
}
# Everything older than the last build's stamp, as after a while.
settle() { find "$tree" -exec touch -h -d '-1 hour' {} +; touch -d '-30 minutes' "$tree"/build/.built-*; }
expect() { # name built|skipped targets...
  local name=$1 want=$2
  shift 2
  start "$@"
  local got=skipped
  [ ! -s "$builds" ] || got=built
  if [ "$got" = "$want" ]; then
    echo "PASS: $name ($got)"
  else
    echo "FAIL: $name: the build was $got, expected $want"
    failures=$((failures + 1))
  fi
}

expect "first start" built program templates
[ -e "$tree/build/app/program" ] || { echo "FAIL: the first build made no program"; failures=$((failures + 1)); }
settle
expect "nothing changed" skipped program templates

settle
mkdir -p "$tree/run/data" && echo x >"$tree/run/data/DB.sqlite"
expect "the working folder made (the top folder's time changes)" skipped program templates
settle
mkdir -p "$tree/build-rel" && echo x >"$tree/build-rel/x.o"
expect "another build folder made" skipped program templates

settle
rm -f "$tree/build/app/program"
expect "the program deleted" built program templates
[ -e "$tree/build/app/program" ] || { echo "FAIL: the program was not made again"; failures=$((failures + 1)); }
settle
rm -rf "$tree/build/app" "$tree/build/templates"
expect "a clean of the build" built program templates
settle
rm -f "$tree/build/templates/b.xlsx"
expect "one file of a custom target deleted" built program templates
settle
rm -f "$tree/build/outputs/templates"
expect "what a target makes not known" built program templates

settle
touch "$tree/src/f.cpp"
expect "a source changed" built program templates
settle
echo "int g();" >"$tree/src/g.h"
expect "a source added" built program templates
settle
rm -f "$tree/src/g.h"
expect "a source removed" built program templates
settle
echo "project(y)" >"$tree/CMakeLists.txt"
expect "a file of the top folder changed" built program templates

# Without targets: every file of every target counts.
expect "everything, first" built
settle
expect "everything, nothing changed" skipped
settle
rm -f "$tree/build/templates/a.xlsx"
expect "everything, a file deleted" built

# With the real configure step (cmake/BuildOutputs.cmake) and a real build of
# a small tree: a target gone from the tree takes its list in build/outputs/
# with it, so that once its program is deleted a start without targets does
# not build again every time for a file that nothing makes any longer.
real=$work/real
mkdir -p "$real/tools" "$real/cmake"
cp "$source_dir/tools/bootstrap.sh" "$real/tools/"
cp "$source_dir/cmake/BuildOutputs.cmake" "$real/cmake/"
echo "# none" >"$real/tools/packages.program"
echo "# none" >"$real/tools/packages.tests"
echo "int main(void) { return 0; }" >"$real/one.c"
echo "int main(void) { return 0; }" >"$real/two.c"
programs() { # names...
  {
    echo "cmake_minimum_required(VERSION 3.16)"
    echo "project(quick C)"
    echo "include(cmake/BuildOutputs.cmake)"
    local name
    for name in "$@"; do echo "add_executable($name $name.c)"; done
    echo 'budget_record_programs(${CMAKE_SOURCE_DIR})'
    echo "budget_forget_gone_targets()"
  } >"$real/CMakeLists.txt"
}
# The sources older than the last build's stamp, as after a while.
settle_real() { find "$real" -path "$real/build" -prune -o -exec touch -h -d '-1 hour' {} +; }
expect_real() { # name built|skipped
  rm -f "$real/build/build.log"
  bash "$real/tools/bootstrap.sh" >"$work/out" 2>&1 || {
    echo "FAIL: $1: bootstrap failed:"; cat "$work/out"; failures=$((failures + 1)); return 0; }
  local got=skipped
  [ ! -e "$real/build/build.log" ] || got=built
  if [ "$got" = "$2" ]; then
    echo "PASS: $1 ($got)"
  else
    echo "FAIL: $1: the build was $got, expected $2"
    failures=$((failures + 1))
  fi
}
programs one two
expect_real "real tree, first start" built
[ -x "$real/build/two" ] || { echo "FAIL: the real build made no program two"; failures=$((failures + 1)); }
settle_real
expect_real "real tree, nothing changed" skipped
settle_real
programs one
rm -f "$real/build/two"
expect_real "real tree, a program gone from the tree and deleted" built
[ ! -e "$real/build/outputs/two" ] || { echo "FAIL: build/outputs/two of the gone program stays"; failures=$((failures + 1)); }
settle_real
expect_real "real tree, the start after" skipped
settle_real
expect_real "real tree, a later start" skipped

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
