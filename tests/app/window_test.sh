#!/usr/bin/env bash
# The game in a real X window (Xvfb) driven by real X input events (xdotool): the player drags
# to look, starts the level, fires with the button, Space and the right mouse button, toggles
# full screen with F11 and back with Alt+Enter (in a second run), and the bot plays in the window
# under --fps-cap; the log files then show the shots, the turned view, the toggles and frame
# rates held within 10 % of the caps. The test runs its own X server on a display that server
# picks, so copies of it may run side by side; every fault says what it waited for and shows the
# game's log.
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

# Ends the test on a fault: what it waited for, then the game's terminal output and its logs.
fail() {
  echo "window test: $*"
  for file in "$work/terminal.txt" "$work/data/duckrail.log.1" "$work/data/duckrail.log"; do
    [ -s "$file" ] && { echo "--- $file:"; tail -n 60 "$file"; }
  done
  exit 1
}

# An X server of this test's own: it picks a free display and writes its number when it is
# ready, so two runs side by side (two checkouts, a test run beside CI) never share a screen.
Xvfb -displayfd 3 -screen 0 800x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
  cat "$work/xvfb.log"
  fail "Xvfb did not start (waited 10 s for it to name its display)"
fi
display=":$(head -n 1 "$work/display")"
# The game must open a real X window here, whatever the caller's environment says.
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the X server on $display does not answer"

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
  poll '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]' ||
    echo "window test: the window $wid never got the focus (waited 30 s) before the key $*"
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

# The window of the game just started (20 s at most), or the test ends saying so.
find_window() {
  wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -1) || true
  if [ -z "$wid" ]; then
    kill -0 "$game_pid" 2>/dev/null || fail "$1: the game ended before its window showed"
    fail "$1: no visible window of the game's process on $display within 20 s"
  fi
}

"$exe" --data-dir "$work/data" --fps-cap "$cap" >"$work/terminal.txt" 2>&1 &
game_pid=$!
find_window "the first run"
poll 'in_log "^frame pacing:"' || fail "the first run: no \"frame pacing:\" line in its log in 30 s"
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
wait "$game_pid" || fail "the first run ended with status $? on SIGTERM"
game_pid=

# A second run toggles full screen (its stalls stay out of the first run's frame rate); the
# first run's log is then kept as duckrail.log.1. Each key waits until the game is running and
# has reported the state the key before left it in: Xvfb has no window manager, so the game's
# own report is the window's state, and a slow start must not eat a key.
# SDL's own event log of this run goes to events.txt, shown if the toggles fail.
SDL_EVENT_LOGGING=1 "$exe" --data-dir "$work/data" --fps-cap "$cap" >>"$work/terminal.txt" \
  2>"$work/events.txt" &
game_pid=$!
find_window "the second run"
poll '[ -f "$work/data/duckrail.log.1" ] && in_log "^frame pacing:"' ||
  fail "the second run: no \"frame pacing:\" line in its new log in 30 s"
toggle "^renderer: full screen" F11 F11                            # full screen and back
toggle "^renderer: windowed" Alt+Enter alt Return
kill -TERM "$game_pid"
wait "$game_pid" || fail "the second run ended with status $? on SIGTERM"
game_pid=

# The bot in the window honours --fps-cap as a player's game does: its frames are paced at the
# cap, with vsync off.
bot_cap=20
"$exe" --autoplay --frames 80 --fps-cap "$bot_cap" --data-dir "$work/bot" >"$work/bot.txt" 2>&1 ||
  { cat "$work/bot.txt" "$work/bot/autoplay.log"; fail "the bot's run in the window failed"; }
bot_log="$work/bot/autoplay.log"
bot_pace=$(grep '^session: [0-9]* frames' "$bot_log" || true)
echo "bot: $bot_pace"
bot_median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$bot_pace")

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
  # The median: a short run's first frames (the window opening) weigh too much in its mean.
  check "the bot's median frame ${bot_median:-none} ms is not within 10 % of the cap's" \
    'awk -v m="${bot_median:-0}" -v c=$bot_cap "BEGIN { exit !(m >= 900 / c && m <= 1100 / c) }"'
fi
# The terminal of a windowed game shows warnings and errors only.
check "the terminal printed information lines: $(head -3 "$work/terminal.txt")" \
  '! grep -qv "^warning: \|^error: " "$work/terminal.txt"'
check "the log has the game's own lines" 'grep -q "^frame pacing: limiter at $cap fps" "$log"'
check "the bot's run did not take --fps-cap: $(grep "frame pacing" "$bot_log")" \
  'grep -q "^frame pacing: limiter at $bot_cap fps (--fps-cap)" "$bot_log"'
check "F11 and Alt+Enter did not toggle full screen" \
  '[ "$(grep "^renderer: full screen\|^renderer: windowed" "$work/data/duckrail.log" | tr "\n" ,)" = "renderer: full screen,renderer: windowed," ]'
# The terminal of the second run shows warnings and errors only, like the first's.
check "the second run printed information lines: $(grep -v "SDL EVENT" "$work/events.txt" | head -3)" \
  '! grep -v "SDL EVENT" "$work/events.txt" | grep -qv "^warning: \|^error: "'
if [ $status != 0 ]; then
  echo "--- first run:"
  cat "$log" 2>/dev/null || true
  echo "--- second run:"
  cat "$work/data/duckrail.log"
  echo "--- its key and window events:"
  grep "KEY\|WINDOWEVENT" "$work/events.txt" | grep -v "MOTION" | tail -40
fi

exit $status
