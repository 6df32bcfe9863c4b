"""Reads an iCalendar file on standard input with the icalendar library and
prints one line per event: UID, the kind of start, the rule's frequency,
the name and occasion properties, the summary, and the days the rule gives
in 2027 and 2028 (expanded by dateutil). Fails on lines longer than 75
bytes or not ended by CR LF."""
import datetime
import sys

import icalendar
from dateutil import rrule

data = sys.stdin.buffer.read()
for line in data.split(b"\r\n")[:-1]:
    if len(line) > 75 or b"\n" in line or b"\r" in line:
        sys.exit("bad line: %r" % line)
if not data.endswith(b"\r\n"):
    sys.exit("the last line has no CR LF")
calendar = icalendar.Calendar.from_ical(data)
print("calendar", calendar["VERSION"], sep="|")
for event in calendar.walk("VEVENT"):
    start = event.decoded("DTSTART")
    rule = rrule.rrulestr(event["RRULE"].to_ical().decode(),
                          dtstart=datetime.datetime.combine(start, datetime.time()))
    days = [rule.after(datetime.datetime(year, 1, 1), inc=True).date().isoformat()
            for year in (2027, 2028)]
    print(event["UID"], type(start).__name__, ",".join(event["RRULE"]["FREQ"]),
          event.get("X-TAMBORIX-NAME", ""), event.get("X-TAMBORIX-OCCASION", ""),
          event.get("SUMMARY", ""), *days, sep="|")
