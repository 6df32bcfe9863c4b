// A sound server of the test's own: PulseAudio with a null sink, in a
// runtime directory and home of its own, touching no other sound on the
// machine. Programs given environment() find it as ALSA's default device
// (through the home's ALSA configuration) and as their sound server; what
// the sink plays is recorded from its monitor at 48 kHz, mono.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "real_terminals/child_process.h"

namespace tamborix::sound_server {

using real_terminals::EnvironmentChanges;

inline constexpr int recording_rate = 48000;

class PrivateSoundServer {
  public:
    // Everything lives under `directory`, which must exist.
    explicit PrivateSoundServer(const std::string& directory);
    ~PrivateSoundServer();

    // Why the server cannot run here (a package missing, the server not
    // starting); empty when it runs.
    const std::string& why_not() const { return m_why_not; }
    EnvironmentChanges environment() const;

    // The server stops answering (SIGSTOP) and goes on again (SIGCONT).
    void stop();
    void resume();

    // Recording from the sink's monitor; stop_recording() returns the samples.
    bool start_recording();
    std::vector<std::int16_t> stop_recording();

  private:
    std::string m_directory;
    std::string m_socket;
    std::string m_why_not;
    bool m_stopped = false;
    std::unique_ptr<real_terminals::ChildProcess> m_server;
    std::unique_ptr<real_terminals::ChildProcess> m_recorder;
};

// The Debian packages the server and its tools come from, each with what is
// missing of it; empty when all are there.
std::optional<std::string> missing_sound_server_package();

}  // namespace tamborix::sound_server
