/*
 * Keeps the commands in one constant list and answers lookups by id or by key press with a linear
 * scan from its start. Lookups hand out pointers into that list or copies of its key lists, and
 * the two prompt functions cut an entry's prompt at its line break. Nothing here changes after the
 * list is built, so the functions can be called in any order.
 */
#include "shell/CommandTable.h"

#include "uibase/CommandIds.h"

const QList<CommandInfo>& CommandTable()
{
    // Built on the first call, not during static initialization, and kept until the program ends,
    // so references and pointers to its entries stay valid. Each row follows the field order of
    // CommandInfo. No key sequence may stand in two rows: the key lookup returns the first match,
    // and the later command would never be reached by that key. Texts are read as Latin-1, so
    // characters beyond it would come out garbled.
    static const QList<CommandInfo> table = {
        {ID_FILE_NEW, "&New", "Create a new document\nNew", ":/corvane/toolbar/new.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_OPEN, "&Open...", "Open an existing document\nOpen", ":/corvane/toolbar/open.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        // Close, Save As and Exit have the desktop's usual keys.
        {ID_FILE_CLOSE, "&Close", "Close the active document\nClose", nullptr, false,
         {QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {ID_FILE_SAVE, "&Save", "Save the active document\nSave", ":/corvane/toolbar/save.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name\nSave As", nullptr, false,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {ID_FILE_EXPORT, "&Export...", "Zip DAT Package\nExport", nullptr, false, {}},
        {ID_FILE_EXPORT_OPENRCT2, "Export for Open&RCT2...",
         "Write the scenery group as an OpenRCT2 object package (.parkobj)\nExport for OpenRCT2", nullptr, false, {}},
        {ID_FILE_PRINT, "", "Print the active document\nPrint", ":/corvane/toolbar/print.png", false, {}},
        {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents\nExit", nullptr, false,
         {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {ID_EDIT_UNDO, "&Undo", "Undo the last action\nUndo", ":/corvane/toolbar/undo.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {ID_EDIT_REDO, "&Redo", "Redo the last action undone\nRedo", ":/corvane/toolbar/redo.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {ID_EDIT_CUT, "Cu&t", "Cut the selection and put it on the Clipboard\nCut", ":/corvane/toolbar/cut.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY, "&Copy", "Copy the selection and put it on the Clipboard\nCopy", ":/corvane/toolbar/copy.png",
         false, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE, "&Paste", "Insert Clipboard contents\nPaste", ":/corvane/toolbar/paste.png", false,
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_EDIT_FIND_MEMBER_FILES, "Find &Member Files",
         "Give each member without a file the installed object file with its header\nFind Member Files", nullptr,
         false, {}},
        {ID_EDIT_LOCATE, "&Locate...", "Point the selected sprite or package DAT, whose file is missing, at a file\nLocate",
         nullptr, false, {}},
        {ID_EDIT_SAVE_PICTURE, "Save Picture As...", "Save the selected sprite as a PNG or BMP picture\nSave Picture As",
         nullptr, false, {}},
        {ID_EDIT_KEEP_INDICES, "Keep Palette Indices",
         "Import palette pictures with their pixel values as game palette indexes\nKeep Palette Indices", nullptr, true,
         {}},
        {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", nullptr, true, {}},
        {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", nullptr, true, {}},
        {ID_VIEW_PROBLEMS, "P&roblems", "Show or hide the problems found in the active document\nProblems", nullptr,
         true, {}},
        {ID_VIEW_REBUILD_INDEX, "Re&build Object Index",
         "Scan the installed objects again for the problem checks\nRebuild Object Index", nullptr, false, {}},
        {ID_WINDOW_SPLIT, "S&plit", "Split the active window into panes\nSplit", nullptr, false, {}},
        {ID_WINDOW_NEW, "&New Window", "Open another window for the active document\nNew Window", nullptr, false, {}},
        {ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap\nCascade Windows", nullptr, false, {}},
        {ID_WINDOW_TILE_HORZ, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", nullptr, false, {}},
        {ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons", nullptr,
         false, {}},
        // The Help item reads "&About Corvane..." in the frame menu and "&About PLOVEX..." in the
        // document menu; the main frame switches the text with the menu.
        {ID_APP_ABOUT, "&About Corvane...", "\nAbout", ":/corvane/toolbar/about.png", false, {}},
        {ID_NEXT_PANE, "", "Switch to the next window pane\nNext Pane", nullptr, false, {QKeySequence(Qt::Key_F6)}},
        {ID_PREV_PANE, "", "Switch back to the previous window pane\nPrevious Pane", nullptr, false,
         {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
    };
    return table;
}

// Gives the entry itself, not a copy, so the caller may keep the pointer but must test it: an id
// without a row gives nullptr. With duplicate ids the earlier row would win.
const CommandInfo* FindCommandInfo(unsigned id)
{
    for (const CommandInfo& info : CommandTable())
        if (info.id == id)
            return &info;
    return nullptr;
}

QList<QKeySequence> CommandShortcuts(unsigned id)
{
    const CommandInfo* info = FindCommandInfo(id);
    // An unknown id and a command without keys both give an empty list, so callers need no null
    // test but cannot tell the two apart.
    return info ? info->keys : QList<QKeySequence>{};
}

unsigned CommandOfKey(QKeyCombination key)
{
    // Sequences compare by key and whole modifier set, so a leftover keypad bit would match no
    // row. Keypad Shift+Insert arrives as Shift, Keypad and Insert; without the Keypad bit it
    // equals the second key of ID_EDIT_PASTE. Shift is kept, which is why Ctrl+Shift+Z finds Redo
    // and not Undo.
    const QKeySequence pressed(QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key()));
    for (const CommandInfo& info : CommandTable())
        if (info.keys.contains(pressed))
            return info.id;
    // 0 means no command has this key, so no row may use 0 as its id.
    return 0;
}

QString StatusPromptOf(const CommandInfo& info)
{
    // Section 0 is the text before the first line break: "Create a new document\nNew" gives
    // "Create a new document". A prompt without a break comes back whole, and the one of
    // ID_APP_ABOUT, which starts with the break, gives an empty status text.
    return QString::fromLatin1(info.prompt).section(u'\n', 0, 0);
}

QString ToolTipOf(const CommandInfo& info)
{
    // Section 1 is the text between the first and second line break, "New" in the same example. A
    // prompt without a break gives an empty string, so a new row needs the "\n" to have a tooltip.
    return QString::fromLatin1(info.prompt).section(u'\n', 1, 1);
}
