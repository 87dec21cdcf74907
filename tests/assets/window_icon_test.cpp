#include "assets/window_icon.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace quorvex::assets {
namespace {

void put_u16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

// A one-image icon file holding a 2 x 2 32-bit bitmap; bottom-up BGRA rows.
std::string tiny_icon(std::uint32_t bits = 32, std::uint32_t compression = 0) {
  std::string bitmap;
  put_u32(bitmap, 40);
  put_u32(bitmap, 2);
  put_u32(bitmap, 4);
  put_u16(bitmap, 1);
  put_u16(bitmap, bits);
  put_u32(bitmap, compression);
  for (int i = 0; i < 5; ++i) put_u32(bitmap, 0);
  // Bottom row: blue opaque, clear. Top row: red opaque, half-green half-alpha.
  bitmap += std::string("\xFF\x00\x00\xFF" "\x00\x00\x00\x00", 8);
  bitmap += std::string("\x00\x00\xFF\xFF" "\x00\x80\x00\x80", 8);
  bitmap += std::string(8, '\0');  // AND mask, two 4-byte rows

  std::string ico;
  put_u16(ico, 0);
  put_u16(ico, 1);
  put_u16(ico, 1);
  ico += std::string("\x02\x02\x00\x00", 4);
  put_u16(ico, 1);
  put_u16(ico, 32);
  put_u32(ico, static_cast<std::uint32_t>(bitmap.size()));
  put_u32(ico, 22);
  return ico + bitmap;
}

TEST(WindowIconTest, TheBuiltInIconIsA16PixelDarkDisc) {
  auto icon = decode_first_icon_image(window_icon_file());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon->width, 16);
  EXPECT_EQ(icon->height, 16);
  ASSERT_EQ(icon->rgba.size(), 1024u);
  EXPECT_EQ(icon->rgba[3], 0) << "the corner is transparent";
  auto at = [&](int x, int y) { return &icon->rgba[static_cast<std::size_t>((y * 16 + x) * 4)]; };
  EXPECT_EQ(at(8, 1)[3], 255) << "the disc is opaque";
  EXPECT_LT(at(8, 1)[0], 0x40) << "and dark";
}

TEST(WindowIconTest, FlipsRowsAndSwapsChannels) {
  auto icon = decode_first_icon_image(tiny_icon());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->height, 2);
  const std::vector<std::uint8_t> expected = {
      0xFF, 0x00, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x80,  // top: red, half green
      0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,  // bottom: blue, clear
  };
  EXPECT_EQ(icon->rgba, expected);
}

TEST(WindowIconTest, RefusesWhatItCannotRead) {
  std::string png_image = tiny_icon();
  png_image.replace(22, 4, "\x89PNG");
  std::string cut = tiny_icon();
  cut.resize(cut.size() - 20);
  std::string wrong_type = tiny_icon();
  wrong_type[2] = 2;  // cursor file
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cursor file", wrong_type},
      {"cut short", cut},
      {"png image", png_image},
      {"24-bit", tiny_icon(24)},
      {"compressed", tiny_icon(32, 3)},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_first_icon_image(c.bytes).ok()) << c.name;
}

}  // namespace
}  // namespace quorvex::assets
