#pragma once

#include "browsers/BrowserPageSource.h"
#include "browsers/BrowserWindowSource.h"

#include <optional>
#include <vector>

// Which window has the keyboard focus, as the window system tells it.
struct SKeyboardFocus {
    enum class Answer {
        // The window system cannot say (no X display; a Wayland compositor that does not tell).
        Unknown,
        // It answered: no window has the focus.
        NoWindow,
        // It answered with a window.
        Window,
    };
    Answer State = Answer::Unknown;
    // With Window: the top-level window that has the focus (title, WM_CLASS).
    SBrowserWindowInfo Window;
};

// Where the password typer learns which window its keys will reach. platform/ has the X11 form;
// tests give a fake.
class IKeyboardFocusSource {
public:
    virtual ~IKeyboardFocusSource() = default;
    virtual SKeyboardFocus KeyboardFocus() = 0;
};

// The pages the add-on reports for a browser window of this title: those whose window title is
// the same; failing that, those reported without a window title whose tab title begins it (a
// browser's window title is "Page - Browser"). None for an empty title.
std::vector<const SBrowserPage*> PagesOfWindowTitle(const std::vector<SBrowserPage>& pages,
                                                    const QString& windowTitle);

// The page shown by the window that has the keyboard focus, the one whose bookmark's secrets
// may be typed there; none when the keys would reach any other window.
// - A focused window: it must be a browser window (ClassifyWindow) whose title matches a page
//   (PagesOfWindowTitle). Several pages that match with different URLs: the one reported as
//   the browser's focused tab, if it alone is; otherwise none.
// - No focused window: none.
// - Unknown: the add-on's report that its window is focused decides: the page marked focused,
//   when every page so marked has the same URL (two browsers each with a focused window could
//   be either).
std::optional<SBrowserPage> PageWithKeyboardFocus(const std::vector<SBrowserPage>& pages,
                                                  const SKeyboardFocus& focus);
