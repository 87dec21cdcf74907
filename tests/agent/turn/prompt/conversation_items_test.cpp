// The image references of an image list.

#include "agent/turn/prompt/conversation_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::turn {
namespace {

TEST(ConversationItems, ImageRefs) {
  struct Case {
    const char* name;
    Json images;
    std::vector<std::string> refs;
  };
  const std::vector<Case> cases = {
      {"strings, empty ones skipped",
       {"a.png", "", "data:image/png;base64,AA"},
       {"a.png", "data:image/png;base64,AA"}},
      {"object keys in order",
       Json::array({{{"src", "s"}, {"dataUrl", "d"}}, {{"src", "only-src"}}}),
       {"d", "only-src"}},
      {"a url of another type ends the look",
       Json::array({{{"url", 3}, {"src", "s"}}, {{"url", ""}, {"src", "t"}}}),
       {}},
      {"other elements", Json::array({1, nullptr, Json::array({"x"}), {{"name", "n"}}}), {}},
      {"not an array", Json("a.png"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_image_refs(c.images), c.refs) << c.name;
}

}  // namespace
}  // namespace quorvex::turn
