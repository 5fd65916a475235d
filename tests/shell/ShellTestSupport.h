#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>
#include <string>
#include <vector>

#include "support/CRecordingSink.h"
#include "support/CScriptedFilePrompt.h"
#include "shell/SaveChangesPrompt.h"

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

    CRecordingSink messages;
    CScriptedFilePrompt filePrompt;
    ScriptedSaveChanges saveChanges;
    std::deque<int> newTypes;
    std::unique_ptr<CPLOVEXApp> app;
    bool started = false;
};
