// The least a console program does before its first screen: take the
// terminal over (raw input, cursor hidden), show the title where the program
// shows it, hand the terminal back and exit. The start-up figure measures
// the program against this.
#include <termios.h>
#include <unistd.h>

#include <string_view>

int main() {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    constexpr std::string_view screen =
        "\x1b[?25l\x1b[H\x1b[2J\x1b[2;30H\x1b[5;97mTAMBORIX\x1b[m\x1b[?25h";
    const ssize_t written = ::write(STDOUT_FILENO, screen.data(), screen.size());
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return written == static_cast<ssize_t>(screen.size()) ? 0 : 1;
}
