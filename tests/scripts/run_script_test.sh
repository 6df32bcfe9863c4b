#!/usr/bin/env bash
# scripts/run.sh as a user runs it, from a directory of their own: with
# --export-ics and standard output in a file, the file is the calendar
# alone, byte by byte from its first line, and an independent reader
# (python3-icalendar) reads the occasion from it; the script's own lines and
# the program's notes are on standard error. The script reuses build-run when
# it is up to date, or builds it there.
#
#   tests/scripts/run_script_test.sh PYTHON
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
python=${1:-python3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
    echo "FAILED: $*"
    echo "--- standard error:"
    cat "$dir/errors"
    echo "--- standard output:"
    cat -A "$dir/f.ics" | head -n 20
    exit 1
}

printf '"ANN SMITH","03/14","BIRTHDAY"\r\n"NO DAY","02/31","NONE"\r\n' >"$dir/TAMBORIX"
status=0
(cd "$dir" && "$root/scripts/run.sh" --export-ics >f.ics 2>errors) || status=$?
[ "$status" -eq 0 ] || fail "status $status"

[ "$(head -c 17 "$dir/f.ics")" = "$(printf 'BEGIN:VCALENDAR\r\n')" ] ||
    fail "the file does not begin with the calendar"
[ "$(tail -c 15 "$dir/f.ics")" = "$(printf 'END:VCALENDAR\r\n')" ] ||
    fail "the file does not end with the calendar"
grep -q "^starting tamborix in $dir\$" "$dir/errors" || fail "no line of the script's own on standard error"
grep -q "^tamborix: --export-ics: left out NO DAY: " "$dir/errors" ||
    fail "the program's note is not on standard error"

"$python" - "$dir/f.ics" <<'PY' || fail "python3-icalendar does not read it as one yearly occasion"
import sys
import icalendar

with open(sys.argv[1], "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
events = list(calendar.walk("VEVENT"))
assert len(events) == 1, events
event = events[0]
assert str(event["SUMMARY"]).startswith("ANN SMITH"), event["SUMMARY"]
start = event.decoded("DTSTART")
assert (start.month, start.day) == (3, 14), start
assert event["RRULE"]["FREQ"] == ["YEARLY"], event["RRULE"]
PY
echo "passed"
