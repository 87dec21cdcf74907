// The reader of one attached image reference.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/image_reference.h"

namespace quorvex::records {
namespace {

TEST(ImageReference, FirstKeyPresentDecides) {
  struct Case {
    Json value;
    std::optional<std::string> reference;
  };
  for (const Case& c : {
           Case{"  ", "  "},
           Case{"", std::nullopt},
           Case{"https://h/a.png", "https://h/a.png"},
           Case{Json{{"url", 5}, {"src", "s.png"}}, std::nullopt},
           Case{Json{{"url", ""}, {"dataUrl", "data:x"}}, std::nullopt},
           Case{Json{{"dataUrl", "data:image/png;base64,AA"}}, "data:image/png;base64,AA"},
           Case{Json{{"dataUrl", "d"}, {"src", "s"}}, "d"},
           Case{Json{{"src", "s"}, {"other", "o"}}, "s"},
           Case{Json{{"other", "o"}}, std::nullopt},
           Case{Json::array({"a.png"}), std::nullopt},
           Case{Json(nullptr), std::nullopt},
           Case{Json(true), std::nullopt},
           Case{Json(3), std::nullopt},
       }) {
    EXPECT_EQ(read_image_reference(c.value), c.reference) << c.value.dump();
  }
}

}  // namespace
}  // namespace quorvex::records
