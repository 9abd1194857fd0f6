#!/usr/bin/env bash
# An installed copy (cmake --install) runs from another working directory with the content of
# its prefix, and the build tree's executable does too; the desktop entry and icon are there, and
# the installed executable is stripped (`make install` installs it so) while the build tree's
# keeps its debug info.
# Usage: install_test.sh <build tree> <duckrail executable of the build tree>
set -euo pipefail
build=$1
exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" --strip >"$work/install.log"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
status=0
for game in "$work/prefix/bin/duckrail" "$exe"; do
  if ! out=$("$game" --headless --frames 5 --data-dir "$work/data" 2>&1); then
    echo "install test: $game failed from another folder:"; echo "$out"; status=1
  elif ! grep -q "scene 1 (Level 1) is running" <<<"$out"; then
    echo "install test: $game did not reach level 1:"; echo "$out"; status=1
  fi
done
if ! "$work/prefix/bin/duckrail" --validate | grep -q "^content in $work/prefix/share/duckrail/content: no faults$"; then
  echo "install test: the installed copy does not check its own content"; status=1
fi
for f in share/applications/duckrail.desktop share/icons/hicolor/scalable/apps/duckrail.svg \
         share/duckrail/content/scenes/build.json; do
  [ -f "$work/prefix/$f" ] || { echo "install test: $f was not installed"; status=1; }
done
if readelf -S "$work/prefix/bin/duckrail" | grep -q '\.debug_info'; then
  echo "install test: the installed executable keeps its debug info"; status=1
fi
echo "installed $(stat -c %s "$work/prefix/bin/duckrail") bytes; the build tree's $(stat -c %s "$exe")"
exit $status
