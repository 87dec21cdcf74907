#include "browser/launch/agent_browser_window.h"

#include <algorithm>

namespace quorvex::browser {

std::optional<ScreenRect> agent_browser_window_rect(const AppWindowPlace& place) {
  const ScreenRect& work = place.work_area;
  if (work.width <= 0 || work.height <= 0) return std::nullopt;
  const ScreenRect& app = place.window;
  const int work_right = work.left + work.width;
  const int room_right = std::clamp(work_right - (app.left + app.width), 0, work.width);
  const int room_left = std::clamp(app.left - work.left, 0, work.width);
  const bool right = room_right >= room_left;
  const int room = right ? room_right : room_left;
  const int width = std::min({std::max(room, kMinAgentBrowserWidth), kMaxAgentBrowserWidth, work.width});
  ScreenRect rect;
  rect.top = work.top;
  rect.height = work.height;
  rect.width = width;
  // Against the application's window where the room allows, else against the screen's edge.
  if (right) {
    rect.left = room >= kMinAgentBrowserWidth ? work_right - room : work_right - width;
  } else {
    rect.left = room >= kMinAgentBrowserWidth ? app.left - width : work.left;
  }
  return rect;
}

}  // namespace quorvex::browser
