#pragma once
#include <QKeySequence>
#include <QList>
#include <QString>

// What the menus, the toolbar and the accelerators know of a command: its menu text, its keys,
// its image and its prompt. The prompt's first line is shown in the status bar, the second is
// the toolbar tooltip.
struct CommandInfo {
    unsigned id;
    const char* menuText;     // with its & mnemonic; empty for commands without a menu item
    const char* prompt;       // "status text\ntooltip"
    const char* image;        // resource path of the toolbar image, or nullptr
    bool checkable;
    QList<QKeySequence> keys; // the one shown in the menu first
};

const QList<CommandInfo>& CommandTable();
const CommandInfo* FindCommandInfo(unsigned id);
// All keys of a command, the one shown in the menu first.
QList<QKeySequence> CommandShortcuts(unsigned id);
// The command a key press stands for, or 0. The keypad modifier does not count, so the keypad's
// Insert and Delete are the same keys as the others.
unsigned CommandOfKey(QKeyCombination key);

QString StatusPromptOf(const CommandInfo& info);
QString ToolTipOf(const CommandInfo& info);

// Status prompt of the recent-file entries.
inline constexpr const char* kRecentFilePrompt = "Open this document";
inline constexpr int kRecentFileCount = 10;
