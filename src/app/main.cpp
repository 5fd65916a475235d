#include <QApplication>
#include <QDebug>

#include "framework/Messages.h"
#include "framework/Trace.h"
#include "resources/CorvaneResources.h"
#include "shell/CMessageBoxSink.h"
#include "shell/CPLOVEXApp.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InitCorvaneResources();

    CMessageBoxSink messageBoxes;
    SetMessageSink(&messageBoxes);
    SetTraceSink([](const std::string& line) {
        QString text = QString::fromStdString(line);
        while (text.endsWith(u'\n'))
            text.chop(1);
        qDebug().noquote() << text;
    });

    int exitCode = 0;
    {
        CPLOVEXApp app;
        // A message shown while the command-line file opens, before the main window, must not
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
