#!/bin/busybox sh
# The first process of the test machine: the program on tty1 with the
# Linux console's terminal description, in the directory of its occasion
# file. The kernel hands over the command line's LANG. The serial line
# carries the date and the program's exit status to the test; the screen is
# then left as the program left it until the machine is switched off.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
echo "date: $(date '+%Y-%m-%d %H:%M')" >/dev/ttyS0
cd /home || exit 1
export TERM=linux HOME=/home LANG="${LANG:-C.UTF-8}"
setsid -c /bin/tamborix <>/dev/tty1 >&0 2>&1
echo "status: $?" >/dev/ttyS0
while :; do sleep 60; done
