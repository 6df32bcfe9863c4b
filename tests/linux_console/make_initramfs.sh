#!/usr/bin/env bash
# Builds the test machine's initial file system, an uncompressed cpio
# archive: a statically linked busybox, the program with the libraries it
# loads, the Linux console's terminal description, the C.UTF-8 locale, the
# occasion file in /home and init.sh as /init.
# Usage: make_initramfs.sh ARCHIVE PROGRAM OCCASION_FILE
# Exits with status 3, saying why on standard output, when a part is missing.
set -euo pipefail
archive=$1
[[ $archive == /* ]] || archive=$PWD/$archive
program=$2
occasions=$3
here=$(cd "$(dirname "$0")" && pwd)

busybox=$(command -v busybox || true)
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
    echo "no statically linked busybox (Debian package busybox-static)"
    exit 3
fi
terminfo=""
for candidate in /usr/share/terminfo/l/linux /lib/terminfo/l/linux /etc/terminfo/l/linux; do
    [ -f "$candidate" ] && terminfo=$candidate && break
done
[ -n "$terminfo" ] || { echo "no terminal description of the Linux console (ncurses-base)"; exit 3; }

root=$(mktemp -d "${TMPDIR:-/tmp}/tamborix-initramfs.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,home,tmp,usr/share/terminfo/l,usr/lib/locale}
cp "$busybox" "$root/bin/busybox"
# Without its debugging sections the archive is a third of the size.
if command -v objcopy >/dev/null; then
    objcopy --strip-debug "$program" "$root/bin/tamborix"
else
    cp "$program" "$root/bin/tamborix"
fi
for library in $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
done
cp "$terminfo" "$root/usr/share/terminfo/l/linux"
[ -d /usr/lib/locale/C.utf8 ] && cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
cp "$occasions" "$root/home/TAMBORIX"
cp "$here/init.sh" "$root/init"
chmod 755 "$root/init"
(cd "$root" && find . | "$busybox" cpio -o -H newc >"$archive" 2>/dev/null)
