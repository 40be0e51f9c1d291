// Sound servers for the tests, reached through PULSE_SERVER: a private
// PulseAudio that plays into a null sink and can be frozen; and a socket
// that takes connections and never answers.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateSoundServer {
public:
    // Starts the server in a directory of its own and waits until it
    // answers. Check ready() (and why not: problem()).
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ready() const { return failure.empty(); }
    const std::string& problem() const { return failure; }
    const std::string& address() const { return server; }  // for PULSE_SERVER

    // The server stops answering (SIGSTOP), and answers again (SIGCONT).
    void freeze();
    void thaw();
    // The server is gone, as when it crashes or is restarted (SIGKILL).
    void end();
    // How many streams it plays just now; -1 when it does not say.
    int playbackStreams() const;
    // How long the first stream's sound takes from its client to the sink's
    // output by the server's own account (its buffer's latency and the
    // sink's); -1 when it does not say.
    double streamLatencySeconds() const;

private:
    std::string directory;
    std::string server;
    std::string failure;
    pid_t process = -1;
};

// A listening Unix socket that nobody ever accepts from or answers: a
// client's connect succeeds, and then it waits for ever.
class MuteSocket {
public:
    // At `path`, or in a directory of its own when empty.
    explicit MuteSocket(const std::string& path = "");
    ~MuteSocket();
    MuteSocket(const MuteSocket&) = delete;
    MuteSocket& operator=(const MuteSocket&) = delete;

    bool ready() const { return fd >= 0; }
    const std::string& address() const { return server; }  // "unix:" and the path

private:
    std::string directory;
    std::string path;
    std::string server;
    int fd = -1;
};
