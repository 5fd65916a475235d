#include <string>
#include <vector>

#include "cli/CliCommands.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "framework/Paths.h"
#endif

int main(int argc, char** argv)
{
    std::vector<std::string> args;
#ifdef _WIN32
    // The arguments as UTF-8 from the UTF-16 command line (argv has them in the ANSI code page,
    // which loses every character outside it), and both outputs as bytes: what is printed is the
    // same UTF-8, with the same line ends, as on any other system. A console shows it as UTF-8.
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i)
        args.push_back(Utf8FromWide(wide[i]));
    if (wide)
        ::LocalFree(wide);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
#else
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
#endif
    return RunCli(args);
}
