#pragma once

// The enable state of one command while the routing asks who handles it. A handler that knows the
// command calls Enable (and SetCheck where it has a check mark); the first one that does wins.
class CCmdUI {
public:
    explicit CCmdUI(unsigned id) : m_id(id) {}

    unsigned GetId() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; m_handled = true; }
    void SetCheck(bool on = true) { m_checked = on; }

    bool IsHandled() const { return m_handled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }

private:
    unsigned m_id;
    bool m_enabled = false;
    bool m_checked = false;
    bool m_handled = false;
};
