// killed_save TARGET SIZE [locked]: saves SIZE bytes of 'n' over TARGET and is ended by the system
// once the first part of the new content is over the old, as a save is when the program is killed
// halfway. "locked" makes the target's folder take no new files, as far as the save can tell.
// The Windows form of the child process that the Linux tests fork.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "framework/Files.h"
#include "framework/Paths.h"

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    const std::wstring target = argv[1];
    const size_t size = std::wcstoul(argv[2], nullptr, 10);
    const bool locked = argc > 3 && std::wcscmp(argv[3], L"locked") == 0;
    // In a folder that takes no new files the temporary and the scratch file beside the target,
    // and then the copy of the old content beside it, cannot be made; the scratch file in the
    // system's temporary folder and the copy in the user's folder for kept copies can.
    int unnamed = 0;
    int named = 0;
    SetFileFaultHook([&](FileStep step) {
        if (locked && step == FileStep::CreateUnnamed && unnamed++ < 2)
            return EACCES;
        if (locked && step == FileStep::CreateNamed && named++ < 3)
            return EACCES;
        if (step == FileStep::Place) {
            HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
            LARGE_INTEGER at {};
            at.QuadPart = 100;
            DWORD put = 0;
            ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
            ::WriteFile(file, "torn", 4, &put, nullptr);
            ::CloseHandle(file);
            ::TerminateProcess(::GetCurrentProcess(), 9);
        }
        return 0;
    });
    const std::string content(size, 'n');
    (void)WriteFileAtomic(Utf8FromWide(target), content.data(), content.size());
    return 1; // not ended halfway
}
