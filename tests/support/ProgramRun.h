#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "framework/Paths.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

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

#ifdef _WIN32
namespace program_run {

// One argument as CommandLineToArgvW and the C runtime split it again.
inline void AppendQuoted(std::wstring& line, const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        line += arg[i];
    }
    line += L'"';
}

inline bool SameName(const std::wstring& setting, const std::wstring& name)
{
    return setting.size() >= name.size() && ::_wcsnicmp(setting.c_str(), name.c_str(), name.size()) == 0;
}

} // namespace program_run

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {})
{
    ProgramResult result;
    std::wstring line;
    program_run::AppendQuoted(line, WideFromUtf8(program));
    for (const std::string& arg : args) {
        line += L' ';
        program_run::AppendQuoted(line, WideFromUtf8(arg));
    }
    // The test's environment with the given settings in place of those of the same name (names
    // compare without case here), as the block CreateProcessW takes.
    std::vector<std::wstring> settings;
    for (const std::string& own : options.environment)
        settings.push_back(WideFromUtf8(own));
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring setting = entry;
            const std::wstring name = setting.substr(0, setting.find(L'=', 1) + 1);
            bool replaced = false;
            for (const std::string& own : options.environment)
                replaced = replaced || program_run::SameName(WideFromUtf8(own), name);
            if (!replaced)
                settings.push_back(setting);
        }
        ::FreeEnvironmentStringsW(block);
    }
    std::wstring environment;
    for (const std::wstring& setting : settings)
        environment += setting + L'\0';
    environment += L'\0';

    SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0))
        return result;
    if (!::CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        return result;
    }
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process {};
    const std::wstring folder = WideFromUtf8(options.folder);
    const std::wstring application = WideFromUtf8(program);
    const BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                          folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    if (input != INVALID_HANDLE_VALUE)
        ::CloseHandle(input);
    // Both outputs are read as they come, so that neither pipe fills while the other is waited on.
    auto drain = [](HANDLE pipe, std::string* text) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text->append(buffer, got);
    };
    std::thread errReader(drain, errRead, &result.err);
    drain(outRead, &result.out);
    errReader.join();
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    if (!started)
        return result;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code))
        result.status = static_cast<int>(code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return result;
}
#else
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

#endif

// OpenRCT2's folder for the user under the root of SandboxEnvironment(), relative to that root.
inline std::string SandboxOpenRct2Folder()
{
#ifdef _WIN32
    return "home/Documents/OpenRCT2";
#else
    return "home/.config/OpenRCT2";
#endif
}

// Settings that give a program a home folder, configuration and shared data of its own under
// root (root/home, root/home/.config, root/data), so that nothing of the user's is read.
// On Windows the user's folders hang from USERPROFILE instead.
inline std::vector<std::string> SandboxEnvironment(const std::string& root)
{
#ifdef _WIN32
    const std::string home = root + "\\home";
#else
    const std::string home = root + "/home";
#endif
    return {"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/home/.config", "XDG_DATA_DIRS=" + root + "/data",
            "USERPROFILE=" + home};
}
