/*
 * Gives sound tests two kinds of server on Unix sockets: a real pulseaudio with a null sink, run
 * as a child process, and a socket that listens but never answers. PrivateSoundServer starts the
 * child and asks it through pactl until it replies; later queries use the same shell helper and
 * need the child running. When the child cannot start or does not answer, failure holds the
 * reason. The destructors end what was started before they remove its directory.
 */
#include "sound_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

std::string freshDirectory(const char* prefix)
{
    // mkdtemp writes the chosen name over the X's in this string's own buffer.
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(name.data()) ? name : "";
}

// The output of `command` run by the shell with PULSE_SERVER=`server`;
// false when it failed.
bool askServer(const std::string& server, const std::string& command, std::string& output)
{
    const std::string line = "PULSE_SERVER='" + server + "' " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return false;
    output.clear();
    char buffer[1024];
    // Read to the end before pclose, so the command does not lose its pipe while still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

}  // namespace

PrivateSoundServer::PrivateSoundServer() : directory(freshDirectory("sound-server"))
{
    if (directory.empty()) {
        failure = "no directory for the server";
        return;
    }
    // The strings the child needs are made before the fork, since building one afterwards could
    // allocate.
    const std::string socket = directory + "/native";
    server = "unix:" + socket;
    std::filesystem::create_directories(directory + "/run");
    std::filesystem::create_directories(directory + "/home");
    const std::string home = "HOME=" + directory + "/home";
    const std::string runtime = "XDG_RUNTIME_DIR=" + directory + "/run";
    const std::string log = directory + "/server.log";
    const std::string protocol = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    process = fork();
    if (process == 0) {
        // Only async-signal-safe calls from here to exec.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setpgid(0, 0);  // a terminal's signals are not its
        char* environment[] = {const_cast<char*>(home.c_str()), const_cast<char*>(runtime.c_str()),
                               const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        execle("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
               "--load=module-null-sink sink_name=show format=float32le rate=44100 channels=2",
               protocol.c_str(), static_cast<char*>(nullptr), environment);
        // Reached only when exec fails; the parent's waitpid below then sees the child end. _exit
        // skips the exit handlers and stream flushing inherited from the parent.
        _exit(127);
    }
    if (process < 0) {
        failure = "cannot start pulseaudio";
        return;
    }
    std::string ignored;
    for (int tries = 0; tries < 100; ++tries) {
        if (askServer(server, "pactl info", ignored))
            return;
        int status = 0;
        // WNOHANG makes this a look, not a wait. An ended child is reaped here, so process becomes
        // -1 to keep the destructor from signalling a number that may be in use again.
        if (waitpid(process, &status, WNOHANG) == process) {
            process = -1;
            failure = "pulseaudio ended at start (see " + log + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    failure = "pulseaudio did not answer within 10 s";
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (process > 0) {
        // SIGKILL also ends a server stopped by freeze, and after the wait it can write nothing
        // more into the directory.
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    }
    if (!directory.empty())
        std::filesystem::remove_all(directory);
}

void PrivateSoundServer::freeze()
{
    kill(process, SIGSTOP);
}

void PrivateSoundServer::thaw()
{
    kill(process, SIGCONT);
}

void PrivateSoundServer::end()
{
    if (process > 0) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
        process = -1;
    }
}

double PrivateSoundServer::streamLatencySeconds() const
{
    std::string list;
    if (!askServer(server, "pactl list sink-inputs", list))
        return -1;
    // Both parts are needed: 20000 and 5000 usec give 0.025 s, while a missing label gives -1.
    // Each search takes the first match in the list.
    double total = 0;
    int found = 0;
    for (const char* label : {"Buffer Latency: ", "Sink Latency: "}) {
        const std::size_t at = list.find(label);
        if (at == std::string::npos)
            continue;
        total += std::atof(list.c_str() + at + std::strlen(label)) * 1e-6;  // in usec
        ++found;
    }
    return found == 2 ? total : -1;
}

int PrivateSoundServer::playbackStreams() const
{
    std::string list;
    if (!askServer(server, "pactl list short sink-inputs", list))
        return -1;
    // The short list has one line per stream, so an empty one gives 0, distinct from -1 for a
    // failed query.
    int lines = 0;
    for (const char c : list)
        lines += c == '\n';
    return lines;
}

MuteSocket::MuteSocket(const std::string& at) : path(at)
{
    if (path.empty()) {
        directory = freshDirectory("mute-socket");
        path = directory + "/native";
    }
    server = "unix:" + path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must fit sun_path, or strcpy would run past it.
    if (path.size() >= sizeof address.sun_path)
        return;
    std::strcpy(address.sun_path, path.c_str());
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Clients can connect into the listen queue, but nothing here accepts them, so they wait for a
    // reply.
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)) {
        close(fd);
        fd = -1;
    }
}

MuteSocket::~MuteSocket()
{
    if (fd >= 0)
        close(fd);
    // Closing the socket leaves its file behind. A path given by the caller leaves directory
    // empty, so only a directory made here is removed.
    unlink(path.c_str());
    if (!directory.empty())
        std::filesystem::remove_all(directory);
}
