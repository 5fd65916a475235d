#include <QApplication>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/Messages.h"
#include "framework/Trace.h"
#include "resources/CorvaneResources.h"
#include "shell/CMessageBoxSink.h"
#include "shell/CPLOVEXApp.h"
#include "shell/TraceLog.h"

namespace {

const char kUsage[] =
    "Usage: corvane [FILE]\n"
    "Editor of custom object files (.DAT) for RollerCoaster Tycoon 2 and OpenRCT2.\n"
    "Opens FILE, a template file (.dax) or an object file, when one is given.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "corvane-cli does the same from the command line; see corvane-cli --help.\n";

// On Windows the editor has no console of its own: what it prints goes to the console it was
// started from, when there is one (outputs already redirected stay as they are).
void UseParentConsole()
{
#ifdef _WIN32
    if (::GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS))
        std::freopen("CONOUT$", "w", stdout);
#endif
}

// Answered before the application object exists, so that they work without a display.
bool AnswerInformationRequest(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        const bool version = std::strcmp(argv[i], "--version") == 0;
        if (!help && !version)
            continue;
        UseParentConsole();
        if (help)
            std::fputs(kUsage, stdout);
        else
            std::printf("corvane %s\n", CORVANE_VERSION);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (AnswerInformationRequest(argc, argv))
        return 0;
    QApplication application(argc, argv);
    // Lets desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ombrel.corvane"));
    InitCorvaneResources();

    CMessageBoxSink messageBoxes;
    SetMessageSink(&messageBoxes);
    SetTraceSink(QtTraceSink());

    int exitCode = 0;
    {
        CPLOVEXApp app;
        // A message shown during start-up (about the file named on the command line) must not
        // count as the last window closing.
        QApplication::setQuitOnLastWindowClosed(false);
        const bool started = app.InitInstance(QApplication::arguments());
        QApplication::setQuitOnLastWindowClosed(true);
        if (started) {
            QApplication::exec();
            exitCode = app.ExitInstance();
        } else {
            app.ExitInstance();
            exitCode = 1;
        }
    }
    SetTraceSink(nullptr);
    SetMessageSink(nullptr);
    return exitCode;
}
