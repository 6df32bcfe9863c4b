#!/usr/bin/env bash
# Runs inside the terminal emulator under test: a person's session in short.
# Until the test has measured the cell grid (it creates `go`), the top left
# and bottom right cells are lit; then the program runs on the chosen date,
# its exit status is kept in `status`, and an interactive shell takes the
# commands typed after the end.
# Usage: in_terminal.sh DIRECTORY PROGRAM DATE FAKETIME_LIBRARY
set -u
cd "$1" || exit 1
program=$2
date=$3
faketime_library=$4

tput civis
for _ in $(seq 1 2400); do  # at most about two minutes
    [ -e go ] && break
    # Drawn again and again: a terminal may clear its window once it has its size.
    tput cup 0 0; tput rev; printf ' '; tput sgr0
    tput cup 24 79; tput rev; printf ' '; tput sgr0
    stty size >size.new && mv size.new size
    sleep 0.05
done
tput cnorm

# A sanitized build accepts the date library preloaded before its run-time.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD=$faketime_library FAKETIME="@$date" FAKETIME_DONT_FAKE_MONOTONIC=1 "$program"
echo $? >status.new && mv status.new status

HISTFILE=/dev/null PS1='$ ' exec bash --norc --noprofile -i
