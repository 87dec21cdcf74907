#pragma once
// Where a windowed agent browser opens its window: beside the application's window, not over it.

#include <optional>

#include "browser/core/agent_browser_settings.h"

namespace quorvex::browser {

// The narrowest window the browser is given beside the application's.
inline constexpr int kMinAgentBrowserWidth = 480;
// The widest: a page wider than this gains nothing from more room.
inline constexpr int kMaxAgentBrowserWidth = 1280;

// The browser window's rectangle for an application window at `place`: the full height of the work
// area, on the side of the application's window with more free room, as wide as that room (between
// the bounds above). Where neither side has the narrowest width free, the window keeps to that
// width at the screen's edge on the roomier side, covering as little of the application as it can.
// None when the place makes no sense (an empty work area).
std::optional<ScreenRect> agent_browser_window_rect(const AppWindowPlace& place);

}  // namespace quorvex::browser
