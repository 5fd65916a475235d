#pragma once
// Shared by the view tests: documents made as File New makes them, and a fake document window.
// Files come from support/FixtureFiles.h, messages and file prompts from support/.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/CRecordingSink.h"
#include "support/CScriptedFilePrompt.h"
#include "support/FixtureFiles.h"
#include "uibase/CView.h"
#include "uibase/IViewHost.h"
#include "uibase/QtPaths.h"

class CPLOVEXDoc;
class CViewImg;
class QWidget;

namespace viewtest {

// An 8-bit palette PNG with the game palette, written by libpng, so that every pixel value
// imports as itself. pixels: width x height, top row first.
bool WritePng8(const QString& path, int width, int height, const std::vector<uint8_t>& pixels);
// A PNG whose image data fails its CRC.
bool WriteBrokenPng(const QString& path);

// A new document of the given type, as File New makes it (the type chooser answers type).
std::unique_ptr<CPLOVEXDoc> NewDocument(int type);
// Appends a package entry named name (8 characters) with path (may be empty).
void AddPackage(CPLOVEXDoc& document, const char name[8], const std::string& path);
// Appends a 2 x 1 plain-form sprite named "Image %d"; with a bitmap path, the sprite is imported
// from that file instead.
void AddSprite(CPLOVEXDoc& document, const std::string& bitmapPath = {});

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
    void SelectElement(ItemKind kind, ItemId id) override { selected.emplace_back(kind, id); }

    // The editor of that role; nullptr when it could not be made.
    CView* ViewOf(RightViewKind kind) const;
    CViewImg* ImageView() const;

    std::vector<RightViewKind> shown;
    std::vector<std::pair<ItemKind, ItemId>> selected;
    QStringList statusTexts;
    QString lastDir = QStringLiteral("/tmp/corvane-last-dir");

private:
    std::map<RightViewKind, std::unique_ptr<QWidget>> m_views;
    CView* m_current = nullptr;
};

} // namespace viewtest
