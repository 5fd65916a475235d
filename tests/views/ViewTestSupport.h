#pragma once
// Fixtures shared by the view tests: small bitmap and object file writers, a fake document
// window, and message and file prompt stand-ins answered by the test.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Messages.h"
#include "uibase/CView.h"
#include "uibase/FilePrompt.h"
#include "uibase/IViewHost.h"

class CPLOVEXDoc;
class CViewImg;
class QWidget;

namespace viewtest {

// An uncompressed 8-bit bitmap whose colour table is the game palette, so that every pixel value
// imports as itself. pixels: width x height, top row first.
bool WriteBitmap8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels);
// A 24-bit bitmap of one grey pixel: refused as a sprite source.
bool WriteBitmap24(const QString& path);
// The headers of an 8-bit bitmap whose pixel array is cut short.
bool WriteTruncatedBitmap8(const QString& path);
// An 8-bit palette PNG with the game palette, written by libpng; pixels as for WriteBitmap8.
bool WritePng8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels);
// A PNG whose image data fails its CRC.
bool WriteBrokenPng(const QString& path);
// An object file with its data stored as is (encoding 0) and a correct checksum, unless
// checksumDelta is nonzero.
bool WriteObjectFile(const QString& path, uint8_t type, const char name[8],
                     const std::vector<uint8_t>& data, uint32_t checksumDelta = 0);
bool WriteBytes(const QString& path, const std::vector<uint8_t>& bytes);

// A new document of the given type, as File New makes it (the type chooser answers type).
std::unique_ptr<CPLOVEXDoc> NewDocument(int type);
// Appends a package entry named name (8 characters) with path (may be empty).
void AddPackage(CPLOVEXDoc& document, const char name[8], const std::string& path);
// Appends a 2 x 1 plain-form sprite named "Image %d"; with a bitmap path, the sprite is imported
// from that file instead.
void AddSprite(CPLOVEXDoc& document, const std::string& bitmapPath = {});

std::string ToPath(const QString& path);

class RecordingMessages final : public IMessageSink {
public:
    RecordingMessages() { SetMessageSink(this); }
    ~RecordingMessages() override { SetMessageSink(nullptr); }
    void ShowMessage(const std::string& text, MessageKind kind) override
    {
        texts.push_back(text);
        kinds.push_back(kind);
    }
    bool AskYesNo(const std::string& text) override
    {
        texts.push_back(text);
        kinds.push_back(MessageKind::Plain);
        return answerYes;
    }
    std::vector<std::string> texts;
    std::vector<MessageKind> kinds;
    bool answerYes = false;
};

class ScriptedPrompt final : public IFilePrompt {
public:
    ScriptedPrompt() { SetFilePrompt(this); }
    ~ScriptedPrompt() override { SetFilePrompt(nullptr); }
    bool Prompt(const FilePromptRequest& request, QString& chosenPath) override
    {
        requests.push_back(request);
        if (!accept)
            return false;
        chosenPath = answer;
        return true;
    }
    int GetChosenFilter() const override { return chosenFilter; }
    std::vector<FilePromptRequest> requests;
    bool accept = true;
    QString answer;
    int chosenFilter = -1;
};

// The document window as the views see it: records what was shown and said, and keeps the real
// right-pane editors of a document window, made from the one list of them.
class FakeViewHost final : public IViewHost {
public:
    explicit FakeViewHost(CPLOVEXDoc* document);
    ~FakeViewHost() override;

    void ShowRightView(RightViewKind kind) override;
    CView* GetCurrentView() const override { return m_current; }
    void SetStatusText(const QString& text) override { statusTexts.append(text); }
    QString GetLastDir() const override { return lastDir; }

    // The editor of that role; nullptr when it could not be made.
    CView* ViewOf(RightViewKind kind) const;
    CViewImg* ImageView() const;

    std::vector<RightViewKind> shown;
    QStringList statusTexts;
    QString lastDir = QStringLiteral("/tmp/corvane-last-dir");

private:
    std::map<RightViewKind, std::unique_ptr<QWidget>> m_views;
    CView* m_current = nullptr;
};

} // namespace viewtest
