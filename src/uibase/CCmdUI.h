#pragma once
#include <string>
#include <utility>

// The enable state of one command while the routing asks who handles it. A handler that knows the
// command calls Enable (and SetCheck where it has a check mark); the first one that does wins.
class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_id(id) {}

    unsigned GetId() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; m_handled = true; }
    void SetCheck(bool on = true) { m_checked = on; }
    // The menu text the command shows now ("&Undo Delete Sprite"); unset keeps its own.
    void SetText(std::string text) { m_text = std::move(text); m_hasText = true; }

    bool IsHandled() const { return m_handled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    bool HasText() const { return m_hasText; }
    const std::string& GetText() const { return m_text; }

private:
    unsigned m_id;
    bool m_enabled = false;
    bool m_checked = false;
    bool m_handled = false;
    bool m_hasText = false;
    std::string m_text;
};
