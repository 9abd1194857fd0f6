#!/usr/bin/env bash
# The game in a real X window (Xvfb) driven by real X input events (xdotool): the player drags
# to look, starts the level, fires with the button, Space and the right mouse button, toggles
# full screen with F11 and back with Alt+Enter (in a second run); the log files then show the
# shots, the turned view, the toggles and a frame rate held within 10 % of the cap.
# Usage: window_test.sh <duckrail executable> <source tree> [--no-rate]
# --no-rate leaves out the frame rate: a sanitized build's frames measure the sanitizer.
set -euo pipefail
exe=$1
src=$2
rate=${3:-}
cap=10

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  "$src/scripts/install-deps" >&2 || true
fi
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "window test: Xvfb or xdotool is missing; skipped"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
for n in $(seq 91 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 800x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Whether the running game's log has a line.
in_log() { grep -q "$1" "$work/data/duckrail.log" 2>/dev/null; }

# Polls with a deadline (30 s: a loaded machine starts the game slowly) until a command holds.
poll() {
  local deadline=$((SECONDS + 30))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Gives the game's window the keyboard and waits until the X server reports that it has it,
# then presses the key, with the modifier held down around it for a few frames as a hand does
# (press F11, press alt Return).
press() {
  xdotool windowfocus "$wid"
  poll '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' || echo "window test: the window never got the focus"
  if [ $# -eq 2 ]; then
    xdotool keydown "$1"
    sleep 0.3
    xdotool key "$2"
    sleep 0.3
    xdotool keyup "$1"
  else
    xdotool key "$1"
  fi
}

# Presses a key until the game's log has the answer. A synthetic key on a window-manager-less
# X server is now and then lost before it reaches the game (seen about once in ten suite runs,
# after a full-screen switch); a second press must answer, and a game that has stopped hearing
# keys answers neither.
toggle() {
  local answer=$1 name=$2
  shift 2
  press "$@"
  local deadline=$((SECONDS + 10))
  until in_log "$answer"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "window test: $name got no answer; pressed once more" >&2
      press "$@"
      poll 'in_log "$answer"' || echo "window test: $name got no answer"
      return
    fi
    sleep 0.1
  done
}

"$exe" --data-dir "$work/data" --fps-cap "$cap" >"$work/terminal.txt" 2>&1 &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
poll 'in_log "^frame pacing:"' || true
sleep 0.5
fire() { xdotool mousemove --window "$wid" 415 780 click 1; sleep 0.6; }
xdotool mousemove --window "$wid" 270 300 click 1          # the first press starts the level
sleep 0.5
xdotool mousemove --window "$wid" 150 500 mousedown 1        # drag to look right and up
for x in 170 190 210 230 250; do xdotool mousemove --window "$wid" "$x" 470; sleep 0.15; done
xdotool mouseup 1
sleep 0.3
fire                                                          # swallowed: the gun's first call
fire
xdotool windowfocus --sync "$wid" key space; sleep 0.6
xdotool mousemove --window "$wid" 270 300 click 3; sleep 0.6
sleep 1
kill -TERM "$game_pid"
wait "$game_pid"
game_pid=

# A second run toggles full screen (its stalls stay out of the first run's frame rate); the
# first run's log is then kept as duckrail.log.1. Each key waits until the game is running and
# has reported the state the key before left it in: Xvfb has no window manager, so the game's
# own report is the window's state, and a slow start must not eat a key.
# SDL's own event log of this run goes to events.txt, shown if the toggles fail.
SDL_EVENT_LOGGING=1 "$exe" --data-dir "$work/data" --fps-cap "$cap" >>"$work/terminal.txt" \
  2>"$work/events.txt" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" | head -1)
poll '[ -f "$work/data/duckrail.log.1" ] && in_log "^frame pacing:"' ||
  echo "window test: the second run never started its frames"
toggle "^renderer: full screen" F11 F11                            # full screen and back
toggle "^renderer: windowed" Alt+Enter alt Return
kill -TERM "$game_pid"
wait "$game_pid"
game_pid=

log="$work/data/duckrail.log.1"
status=0
check() {
  if ! eval "$2"; then
    echo "window test: $1"
    status=1
  fi
}
check "no duckrail.log and duckrail.log.1 in the data directory" '[ -f "$log" ] && [ -f "$work/data/duckrail.log" ]'
session=$(grep '^session: level' "$log" || true)
pace=$(grep '^session: [0-9]* frames' "$log" || true)
echo "$session"
echo "$pace"
shots=$(sed -n 's/.*shots fired \([0-9]*\).*/\1/p' <<<"$session")
yaw=$(sed -n 's/.*hunter yaw \([0-9.]*\).*/\1/p' <<<"$session")
fps=$(sed -n 's/.*(\([0-9.]*\) fps).*/\1/p' <<<"$pace")
median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$pace")
check "the button, Space and the right button fired ${shots:-no} shots, not 3" '[ "${shots:-0}" = 3 ]'
check "the drag did not turn the view (yaw ${yaw:-none})" \
  'awk -v y="${yaw:-0}" "BEGIN { exit !(y > 1 && y < 359) }"'
if [ "$rate" != --no-rate ]; then
  check "the rate ${fps:-none} fps is not within 10 % of $cap" \
    'awk -v f="${fps:-0}" -v c=$cap "BEGIN { exit !(f >= 0.9 * c && f <= 1.1 * c) }"'
  check "the median frame ${median:-none} ms is not within 10 % of the cap's" \
    'awk -v m="${median:-0}" -v c=$cap "BEGIN { exit !(m >= 900 / c && m <= 1100 / c) }"'
fi
# The terminal of a windowed game shows warnings and errors only.
check "the terminal printed information lines: $(head -3 "$work/terminal.txt")" \
  '! grep -qv "^warning: \|^error: " "$work/terminal.txt"'
check "the log has the game's own lines" 'grep -q "^frame pacing: limiter at $cap fps" "$log"'
check "F11 and Alt+Enter did not toggle full screen" \
  '[ "$(grep "^renderer: full screen\|^renderer: windowed" "$work/data/duckrail.log" | tr "\n" ,)" = "renderer: full screen,renderer: windowed," ]'
# The terminal of the second run shows warnings and errors only, like the first's.
check "the second run printed information lines: $(grep -v "SDL EVENT" "$work/events.txt" | head -3)" \
  '! grep -v "SDL EVENT" "$work/events.txt" | grep -qv "^warning: \|^error: "'
if [ $status != 0 ]; then
  echo "--- second run:"
  cat "$work/data/duckrail.log"
  echo "--- its key and window events:"
  grep "KEY\|WINDOWEVENT" "$work/events.txt" | grep -v "MOTION" | tail -40
fi

exit $status
