#pragma once
// The default icon of the application's windows: the first image of the
// Windows icon file config/icons/icon.ico, which the build embeds.

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::assets {

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 8-bit straight alpha
};

// The bytes of config/icons/icon.ico (generated at build time).
std::string_view window_icon_file();

// The first image of an .ico file; it must be an uncompressed 32-bit bitmap.
Result<WindowIcon> decode_first_icon_image(std::string_view ico);

}  // namespace quorvex::assets
