#!/bin/sh
# The order of the game's folders at link time: no folder's library may need a symbol that only
# a library above it defines (a function declared low and defined higher up, called from below).
# Static archives do not fail the link on such a call reliably, so the symbols are read here.
#
#   CheckGameLinks.sh <nm> <stamp> <folder>=<archive> ... =<archive of the top of game/>
#
# The archives stand bottom first; the last one, with no folder, is the top of game/. Each fault
# is one line `game/<folder>/<source>: game/<folder> needs <symbol>, defined only in game/<b>,
# which stands above game/<folder>`; the script fails when there is any, and writes the stamp
# (for the build's dependency) only when there is none.
set -u
nm=$1
stamp=$2
shift 2

order=""
rank=0
listing=""
trap 'rm -f "$listing"' EXIT
listing=$(mktemp) || exit 1
for entry in "$@"; do
  folder=${entry%%=*}
  archive=${entry#*=}
  if [ -n "$folder" ]; then
    order="${order:+$order < }$folder"
  fi
  printf '@@ %s %s\n' "$rank" "$folder" >>"$listing"
  if ! "$nm" -g -C "$archive" >>"$listing"; then
    echo "CheckGameLinks: $nm could not read $archive" >&2
    exit 1
  fi
  rank=$((rank + 1))
done

awk -v order="$order" '
  function place(folder) { return folder == "" ? "the top of game/" : "game/" folder }
  /^@@ / { rank = $2; folder = (NF > 2 ? $3 : ""); defined[rank] = 0; next }
  # An undefined symbol: spaces where the address would be, then U.
  /^ +U / { sub(/^ +U /, ""); n++; needRank[n] = rank; needFolder[n] = folder;
            needMember[n] = member; needName[n] = $0; next }
  /^ +[a-zA-Z] / { next }
  # A defined symbol: its address, its type, its name; the lowest library that defines it counts.
  /^[0-9a-fA-F]+ [a-zA-Z] / {
    type = $2
    if (type == "U" || type == "w" || type == "v") next
    sub(/^[0-9a-fA-F]+ [a-zA-Z] /, "")
    defined[rank]++
    if (!($0 in low) || rank < low[$0]) { low[$0] = rank; lowFolder[$0] = folder }
    next
  }
  # A member of the archive: "<source>.o:".
  /:$/ { member = substr($0, 1, length($0) - 1); sub(/\.o(bj)?$/, "", member); next }
  END {
    for (r in defined) {
      if (defined[r] == 0) { print "CheckGameLinks: library " r " defines no symbol" > "/dev/stderr"; exit 2 }
    }
    faults = 0
    for (i = 1; i <= n; i++) {
      name = needName[i]
      if (!(name in low) || low[name] <= needRank[i]) continue
      key = needMember[i] SUBSEP name
      if (key in seen) continue
      seen[key] = 1
      where = needFolder[i] == "" ? "game/" : "game/" needFolder[i] "/"
      print where needMember[i] ": " place(needFolder[i]) " needs " name ", defined only in " \
            place(lowFolder[name]) ", which stands above " place(needFolder[i]) | "sort"
      faults++
    }
    close("sort")
    if (faults > 0) {
      print faults " fault(s) against the order of the game'"'"'s folders at link time, bottom first: " \
            order " (files at the top of game/ stand above them all). A folder calls only itself " \
            "and the folders below it; see \"The order of game/\" in docs/architecture.md."
      exit 1
    }
  }
' "$listing" || exit 1
printf '%s\n' "$order" >"$stamp"
