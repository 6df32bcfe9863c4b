// Runs a program with SIGHUP blocked. A blocked signal stays blocked across
// exec, so the program can learn that its terminal has gone only from its
// reads and writes on it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: hang_up_blocking_launcher PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    sigset_t hang_up;
    sigemptyset(&hang_up);
    sigaddset(&hang_up, SIGHUP);
    sigprocmask(SIG_BLOCK, &hang_up, nullptr);
    execv(argv[1], argv + 1);
    std::perror("execv");
    return 127;
}
