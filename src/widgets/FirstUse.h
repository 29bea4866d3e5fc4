#pragma once
// A program-wide window reference ("frmsauvegarde", ...) whose window is
// built at its first use rather than at start-up, so that the main window's
// first paint never waits for windows a user may not open. It reads as the
// pointer it replaces: `frmapropos->exec()` builds the window the first time,
// then the same window serves for the rest of the run.
#include <functional>
#include <utility>

namespace filbrac::widgets {

template <class Window>
class CreatedOnFirstUse {
public:
    // What builds the window and sets this reference (through operator=);
    // empty outside the program's run, when a use finds no window.
    void setCreator(std::function<void()> create) { m_create = std::move(create); }

    // The window, built now when it is not yet and a creator is set; else nullptr.
    Window* get()
    {
        if (!m_window && m_create) {
            const std::function<void()> create = m_create;   // survives a creator that clears itself
            create();
        }
        return m_window;
    }
    // The window as it stands, never built by this call.
    Window* existing() const { return m_window; }

    operator Window*() { return get(); }
    Window* operator->() { return get(); }
    CreatedOnFirstUse& operator=(Window* window)
    {
        m_window = window;
        return *this;
    }

private:
    Window* m_window = nullptr;
    std::function<void()> m_create;
};

} // namespace filbrac::widgets
