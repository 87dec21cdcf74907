#include "assets/window_icon.h"

#include <cstddef>

namespace quorvex::assets {
namespace {

std::uint32_t read_u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  return read_u16(bytes, at) | read_u16(bytes, at + 2) << 16;
}

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

}  // namespace

Result<WindowIcon> decode_first_icon_image(std::string_view ico) {
  if (ico.size() < kDirectorySize + kEntrySize || read_u16(ico, 0) != 0 || read_u16(ico, 2) != 1 ||
      read_u16(ico, 4) == 0) {
    return Err("window icon: not an icon file");
  }
  const std::uint32_t length = read_u32(ico, kDirectorySize + 8);
  const std::uint32_t offset = read_u32(ico, kDirectorySize + 12);
  if (offset > ico.size() || length > ico.size() - offset || length < kBitmapHeaderSize) {
    return Err("window icon: the first image lies outside the file");
  }
  std::string_view image = ico.substr(offset, length);
  if (image.starts_with("\x89PNG")) return Err("window icon: the first image must be a bitmap, not PNG");
  if (read_u32(image, 0) < kBitmapHeaderSize) return Err("window icon: bad bitmap header");

  const auto width = static_cast<std::int32_t>(read_u32(image, 4));
  const auto double_height = static_cast<std::int32_t>(read_u32(image, 8));  // colour rows + mask rows
  const std::uint32_t bits = read_u16(image, 14);
  const std::uint32_t compression = read_u32(image, 16);
  if (width <= 0 || width > 256 || double_height <= 0 || double_height % 2 != 0 || double_height / 2 > 256) {
    return Err("window icon: bad image size");
  }
  if (bits != 32 || compression != 0) return Err("window icon: the first image must be 32-bit and uncompressed");

  WindowIcon icon;
  icon.width = width;
  icon.height = double_height / 2;
  const std::size_t pixels_at = read_u32(image, 0);
  const std::size_t row_bytes = static_cast<std::size_t>(icon.width) * 4;
  if (pixels_at > image.size() || row_bytes * static_cast<std::size_t>(icon.height) > image.size() - pixels_at) {
    return Err("window icon: the pixel data is cut short");
  }
  // Bitmap rows run bottom-up in BGRA; the alpha channel alone decides
  // transparency for 32-bit images, so the AND mask is not read.
  icon.rgba.resize(row_bytes * static_cast<std::size_t>(icon.height));
  for (int y = 0; y < icon.height; ++y) {
    std::string_view source = image.substr(pixels_at + row_bytes * static_cast<std::size_t>(icon.height - 1 - y), row_bytes);
    std::uint8_t* target = icon.rgba.data() + row_bytes * static_cast<std::size_t>(y);
    for (int x = 0; x < icon.width; ++x) {
      target[x * 4 + 0] = static_cast<std::uint8_t>(source[x * 4 + 2]);
      target[x * 4 + 1] = static_cast<std::uint8_t>(source[x * 4 + 1]);
      target[x * 4 + 2] = static_cast<std::uint8_t>(source[x * 4 + 0]);
      target[x * 4 + 3] = static_cast<std::uint8_t>(source[x * 4 + 3]);
    }
  }
  return icon;
}

}  // namespace quorvex::assets
