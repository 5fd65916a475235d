#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// What a program run printed and how it ended: its exit code, or -1 when it did not exit on its own
// (a signal) or could not be started.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct ProgramOptions {
    // NAME=value settings added to the test's own environment, replacing those of the same name.
    std::vector<std::string> environment;
    // The folder the program starts in; empty for the test's own.
    std::string folder;
};

// Runs program with args (no shell in between) and captures both of its outputs.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {})
{
    ProgramResult result;
    // Everything the child needs is made before the fork.
    std::vector<std::string> environment = options.environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        const std::string name = setting.substr(0, setting.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : options.environment)
            replaced = replaced || own.compare(0, name.size(), name) == 0;
        if (!replaced)
            environment.push_back(setting);
    }
    std::vector<char*> envp;
    for (std::string& setting : environment)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (child < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    // Both outputs are read as they come, so that neither pipe fills while the other is waited on.
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    for (int open = 2; open > 0;) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, size_t(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& stream : streams)
        if (stream.fd >= 0)
            ::close(stream.fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Settings that give a program a home folder, configuration and shared data of its own under
// root (root/home, root/home/.config, root/data), so that nothing of the user's is read.
inline std::vector<std::string> SandboxEnvironment(const std::string& root)
{
    return {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home/.config", "XDG_DATA_DIRS=" + root + "/data"};
}
