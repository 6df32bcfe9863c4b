#!/usr/bin/env python3
# A paste at a prompt: the time from the first byte of the paste to the
# next prompt, for a paste of one byte and of 1 MiB, run pair by pair on a
# pseudo-terminal of 80 x 25. Prints the medians and the median of the
# differences. Standard library only.
#
#   bench/paste_time.py PROGRAM [PAIRS]
import fcntl, os, pty, select, statistics, struct, sys, tempfile, termios, time

program = os.path.abspath(sys.argv[1])
pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
directory = tempfile.mkdtemp(prefix="tamborix-paste-")
with open(os.path.join(directory, "TAMBORIX"), "wb") as f:
    f.write(b'"A","01/01","B"\r\n')


def paste_seconds(size):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.environ["TERM"] = "xterm-256color"
        os.execv(program, [program, "--mute"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    output = bytearray()

    def pump(timeout):
        if select.select([fd], [], [], timeout)[0]:
            try:
                output.extend(os.read(fd, 1 << 20))
            except OSError:
                pass

    def wait_for(text, timeout=60):
        end = time.monotonic() + timeout
        while text not in output:
            if time.monotonic() > end:
                raise SystemExit("timed out waiting for %r" % text)
            pump(0.01)

    try:
        wait_for(b"ESCape to DOS")
        os.write(fd, b"u")
        wait_for(b"(A)dd name")
        os.write(fd, b"a")
        wait_for(b"Full Name of person:")
        output.clear()
        data = b"x" * size + b"\r"
        flags = fcntl.fcntl(fd, fcntl.F_GETFL)
        fcntl.fcntl(fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        start = time.monotonic()
        sent = 0
        while sent < len(data):
            try:
                sent += os.write(fd, data[sent : sent + 4096])
            except BlockingIOError:
                pump(0.001)
        wait_for(b"DATE TO REMEMBER")
        return time.monotonic() - start
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        os.close(fd)


small, large = [], []
for _ in range(pairs):
    small.append(paste_seconds(1))
    large.append(paste_seconds(1 << 20))
print("paste of 1 byte:  %.3f s" % statistics.median(small))
print("paste of 1 MiB:   %.3f s" % statistics.median(large))
print("difference:       %.3f s (median of %d pairs)"
      % (statistics.median(l - s for l, s in zip(large, small)), pairs))
