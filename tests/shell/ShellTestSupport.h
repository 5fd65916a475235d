#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>
#include <string>
#include <vector>

#include "framework/Messages.h"
#include "shell/SaveChangesPrompt.h"
#include "uibase/FilePrompt.h"

// A home folder of the test's own, so that the profile and OpenRCT2's configuration are the
// test's. Call before anything touches QSettings.
class SandboxHome {
public:
    SandboxHome()
    {
        const QString home = m_dir.path();
        const QString config = home + QStringLiteral("/.config");
        QDir().mkpath(config);
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

    QString Path() const { return m_dir.path(); }
    QString ConfigPath() const { return m_dir.path() + QStringLiteral("/.config"); }

    // Forgets the profile and OpenRCT2's configuration.
    void Reset() const
    {
        QSettings profile(QStringLiteral("Ombrel"), QStringLiteral("PLOVEX"));
        profile.clear();
        profile.sync();
        QFile::remove(OpenRct2Config());
    }

    QString OpenRct2Config() const { return ConfigPath() + QStringLiteral("/OpenRCT2/config.ini"); }

    void WriteOpenRct2Config(const QByteArray& text) const
    {
        QDir().mkpath(ConfigPath() + QStringLiteral("/OpenRCT2"));
        QFile file(OpenRct2Config());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
};

// Records every message and answers questions from a script (No when it runs dry).
class RecordingMessages final : public IMessageSink {
public:
    struct Shown {
        std::string text;
        MessageKind kind;
    };

    RecordingMessages() { SetMessageSink(this); }
    ~RecordingMessages() override { SetMessageSink(nullptr); }

    void ShowMessage(const std::string& text, MessageKind kind) override { shown.push_back({text, kind}); }
    bool AskYesNo(const std::string& text) override
    {
        asked.push_back(text);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;
    std::vector<std::string> asked;
    std::deque<bool> answers;
};

// Records every file prompt and answers from a script: a path, or an empty string for Cancel.
class ScriptedFilePrompt final : public IFilePrompt {
public:
    ScriptedFilePrompt() { SetFilePrompt(this); }
    ~ScriptedFilePrompt() override { SetFilePrompt(nullptr); }

    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty())
            return false;
        chosenPath = answer;
        return true;
    }

    std::vector<FilePromptRequest> requests;
    std::deque<QString> answers;
};

// Records the save-changes questions and answers from a script (Cancel when it runs dry).
class ScriptedSaveChanges final : public ISaveChangesPrompt {
public:
    ScriptedSaveChanges() { SetSaveChangesPrompt(this); }
    ~ScriptedSaveChanges() override { SetSaveChangesPrompt(nullptr); }

    SaveChangesAnswer Ask(const QString& text) override
    {
        asked.push_back(text);
        if (answers.empty())
            return SaveChangesAnswer::Cancel;
        const SaveChangesAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<QString> asked;
    std::deque<SaveChangesAnswer> answers;
};

#include <functional>
#include <memory>

#include "document/CPLOVEXDoc.h"
#include "shell/CPLOVEXApp.h"

// A started application with every question answered by the test. The new-template dialog is
// answered from newTypes (-1, as for Cancel, when it runs dry).
struct ShellFixture {
    explicit ShellFixture(const SandboxHome& home, const QStringList& arguments = {QStringLiteral("corvane")})
    {
        home.Reset();
        app = std::make_unique<CPLOVEXApp>();
        started = app->InitInstance(arguments, false);
        CPLOVEXDoc::SetNewTypeChooser([this] {
            if (newTypes.empty())
                return -1;
            const int type = newTypes.front();
            newTypes.pop_front();
            return type;
        });
    }

    RecordingMessages messages;
    ScriptedFilePrompt filePrompt;
    ScriptedSaveChanges saveChanges;
    std::deque<int> newTypes;
    std::unique_ptr<CPLOVEXApp> app;
    bool started = false;
};
