#!/usr/bin/env bash
# The console demo inside a private tmux server: a second kind of terminal
# (tmux-256color, no background erase) through the terminfo path. Checks a
# few cells and colours while it runs, then the hand-back after it ends.
# Usage: console_tmux_smoke.sh CONSOLE_DEMO
set -euo pipefail
demo=$1
unset TMUX
tmux_cmd=(tmux -L "tamborix-smoke-$$" -f /dev/null)
trap '"${tmux_cmd[@]}" kill-server >/dev/null 2>&1 || true' EXIT

fail() { echo "FAIL: $*" >&2; "${tmux_cmd[@]}" capture-pane -p -e -t app >&2 || true; exit 1; }

# Polls tmux until the command's output matches, for at most 10 seconds.
wait_for() {
    local pattern=$1; shift
    for _ in $(seq 1 200); do
        if "$@" | grep -q -- "$pattern"; then return 0; fi
        sleep 0.05
    done
    fail "never saw '$pattern' from: $*"
}

# The pane stays after the demo ends, so that the kept screen can be seen.
"${tmux_cmd[@]}" new-session -d -s app -x 80 -y 25 "env TERM=tmux-256color '$demo' colours; sleep 60"
wait_for READY "${tmux_cmd[@]}" capture-pane -p -t app

plain=$("${tmux_cmd[@]}" capture-pane -p -t app)
styled=$("${tmux_cmd[@]}" capture-pane -p -e -t app)
[[ $(sed -n 1p <<<"$plain") == "F0  F1  F2  F3  F4"* ]] || fail "row 1: $(sed -n 1p <<<"$plain")"
[[ $(sed -n 3p <<<"$plain") == BLINK* ]] || fail "row 3: $(sed -n 3p <<<"$plain")"
# PC red (4) is ANSI red (31); bright white (15) is 97; blink is 5, which
# the program leaves for the end: while it runs it blinks by itself.
grep -q $'31mF4' <<<"$styled" || fail "F4 is not red"
if grep -q $'\e\\[5m' <<<"$(sed -n 3p <<<"$styled")"; then fail "row 3 has the terminal's blink while running"; fi
grep -q $'97mSTEADY' <<<"$styled" || fail "STEADY is not bright white"
[[ $("${tmux_cmd[@]}" display -p -t app '#{cursor_flag} #{keypad_cursor_flag}') == "0 1" ]] ||
    fail "while running: cursor hidden and keypad mode expected"

"${tmux_cmd[@]}" send-keys -t app -l x
wait_for '^1 0 0,24$' "${tmux_cmd[@]}" display -p -t app '#{cursor_flag} #{keypad_cursor_flag} #{cursor_x},#{cursor_y}'
after=$("${tmux_cmd[@]}" capture-pane -p -t app)
[[ $(sed -n 24p <<<"$after") == READY* ]] || fail "screen not kept: $(sed -n 24p <<<"$after")"
[[ $(sed -n 3p <<<"$after") == BLINK* ]] || fail "screen not kept: $(sed -n 3p <<<"$after")"
styled_after=$("${tmux_cmd[@]}" capture-pane -p -e -t app)
grep -q $'\e\\[5m' <<<"$(sed -n 3p <<<"$styled_after")" || fail "row 3 does not keep the terminal's blink after the end"
echo "console on tmux: ok"
