#pragma once
// What a window is made from, and the window-level values the shell passes
// around. Plain records; no platform types.

#include <cstdint>
#include <string>

namespace quorvex::shell {

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Rgba&) const = default;
};

// The background every window paints before its page draws.
inline constexpr Rgba kBootBackground{0x0B, 0x0B, 0x0A, 0xFF};

struct WindowConfig {
  std::string label;
  std::string title = "Quorvex";
  std::string page = "index.html";  // path of the embedded page to load
  int width = 1584;                 // inner size, logical pixels
  int height = 990;
  int min_width = 980;
  int min_height = 680;
  bool resizable = true;
  bool visible = true;
  bool focused = true;
  Rgba background = kBootBackground;
};

}  // namespace quorvex::shell
