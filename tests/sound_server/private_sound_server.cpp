/*
 * Runs a separate sound server for a test and returns what it played as samples. The constructor
 * writes the server's and ALSA's settings into one directory, starts the server and waits until it
 * answers; if that fails, m_why_not holds the reason and there is no server. Programs to be heard
 * must run with environment(), which leads them to the private home and socket. start_recording
 * must come before the sound and stop_recording after it, with recording.raw carrying the data
 * between them. The server can also be frozen and continued in between.
 */
#include "sound_server/private_sound_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/terminal_harness.h"

namespace tamborix::sound_server {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using real_terminals::ChildProcess;

namespace {

// ALSA's plugin that plays to the server, from libasound2-plugins.
bool alsa_pulse_plugin_installed() {
    std::error_code error;
    for (const fs::path library : {"/usr/lib", "/usr/lib64"}) {
        // Looks one level down, where per-architecture library directories lie. A directory that
        // cannot be opened sets error, which ends its loop without throwing.
        for (fs::directory_iterator it(library, error), end; !error && it != end;
             it.increment(error)) {
            if (fs::exists(it->path() / "alsa-lib" / "libasound_module_pcm_pulse.so", error))
                return true;
        }
    }
    return false;
}

// Zero also stands for a file that does not exist yet, so a caller can poll before the recorder's
// shell has created it.
std::size_t file_size_or_zero(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

}  // namespace

// Reports the first missing piece only; an empty result means that all three were found.
std::optional<std::string> missing_sound_server_package() {
    if (!real_terminals::installed("pulseaudio"))
        return "the sound server is not installed (Debian package pulseaudio)";
    if (!real_terminals::installed("parec"))
        return "the recorder is not installed (Debian package pulseaudio-utils)";
    if (!alsa_pulse_plugin_installed())
        return "ALSA's plugin for the sound server is not installed (Debian package "
               "libasound2-plugins)";
    return std::nullopt;
}

PrivateSoundServer::PrivateSoundServer(const std::string& directory)
    : m_directory(directory), m_socket(directory + "/run/pulse.sock") {
    if (const auto missing = missing_sound_server_package()) {
        m_why_not = *missing;
        return;
    }
    fs::create_directories(m_directory + "/home");
    fs::create_directories(m_directory + "/run");
    ::chmod((m_directory + "/run").c_str(), 0700);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the server starts. The null sink needs no sound hardware, and its monitor is what
    // start_recording listens to.
    std::ofstream(m_directory + "/server.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << m_socket << "\n"
        << "load-module module-null-sink sink_name=tones rate=48000 channels=2\n"
        << "set-default-sink tones\n";
    // ALSA reads this file from HOME, so it takes effect only for programs started with
    // environment().
    std::ofstream(m_directory + "/home/.asoundrc")
        << "pcm.!default { type pulse server \"unix:" << m_socket << "\" }\n"
        << "ctl.!default { type pulse server \"unix:" << m_socket << "\" }\n";
    // -n skips the default script in favour of the one given by -F, and the idle time of -1 keeps
    // the server up without clients. Without daemonizing, the child process is the server itself,
    // so its pid can be signalled by stop() and resume().
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "-F", m_directory + "/server.pa",
                                 "--exit-idle-time=-1", "--daemonize=no", "--system=false",
                                 "--use-pid-file=false", "--log-target=stderr"},
        environment(), m_directory + "/server.log");
    // Ready once `pactl info` gets an answer through the socket.
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
        // A server that has already exited will never answer, so the wait ends early and its log
        // is reported.
        if (!m_server->running()) break;
        const auto answer = real_terminals::run_tool({"pactl", "--server=unix:" + m_socket, "info"},
                                                     environment(), 2s);
        if (answer.status == 0) return;
        std::this_thread::sleep_for(50ms);
    }
    m_why_not = "the sound server did not start:\n" + e2e::read_file(m_directory + "/server.log");
    m_server.reset();
}

PrivateSoundServer::~PrivateSoundServer() {
    // The recorder is a client of the server, so it ends first.
    m_recorder.reset();
    resume();  // a stopped server cannot be asked to end
    m_server.reset();
}

EnvironmentChanges PrivateSoundServer::environment() const {
    return {{"HOME", m_directory + "/home"},
            {"XDG_RUNTIME_DIR", m_directory + "/run"},
            {"PULSE_SERVER", "unix:" + m_socket}};
}

void PrivateSoundServer::stop() {
    // SIGSTOP freezes the process without ending it: its connections stay open, but nothing is
    // read from them until resume().
    if (!m_server) return;
    ::kill(m_server->pid(), SIGSTOP);
    m_stopped = true;
}

void PrivateSoundServer::resume() {
    if (!m_server || !m_stopped) return;
    ::kill(m_server->pid(), SIGCONT);
    m_stopped = false;
}

bool PrivateSoundServer::start_recording() {
    // A short latency: with parec's default the monitor loses pieces of
    // about two seconds, which would look like gaps in the sound.
    const std::string file = m_directory + "/recording.raw";
    // The shell is there for the redirection; exec then replaces it with parec, so ending the
    // child ends the recorder itself. The rate matches the sink's, and the two channels are
    // delivered as one.
    m_recorder = std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c",
                                 "exec parec --server=unix:" + m_socket +
                                     " -d tones.monitor --format=s16le --rate=48000"
                                     " --channels=1 --latency-msec=5 --raw >" +
                                     file},
        environment(), m_directory + "/recorder.log");
    // Recording once the first samples (of silence) arrive.
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && m_recorder->running()) {
        if (file_size_or_zero(file) > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<std::int16_t> PrivateSoundServer::stop_recording() {
    // What the monitor still holds of the end.
    std::this_thread::sleep_for(300ms);
    // Ends the recorder before the file is read, so that it no longer grows.
    m_recorder.reset();
    std::ifstream in(m_directory + "/recording.raw", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Two bytes make a sample; an odd byte at the end is dropped by the division.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first. The casts to unsigned char keep a byte of 0x80 or more from
        // spreading its sign into the other half: 0x90 0xE8 becomes 0xE890, which is -6000.
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

}  // namespace tamborix::sound_server
