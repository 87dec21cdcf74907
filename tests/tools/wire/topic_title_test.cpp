// Chat titles cleaned out of the title side call's reply.

#include "tools/wire/topic_title.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex::tools::wire {
namespace {

TEST(TopicTitle, CleansReplies) {
  struct Case {
    std::string reply;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"\"Login Flow Fix\".\n", "Login Flow Fix"},
      {"'`Login Flow`'.\r\nsecond line", "Login Flow"},
      {"one  two\tthree \u3000four five", "one two three"},
      {"\nTitle On Second Line", std::nullopt},
      {"\"'..``\"", std::nullopt},
      {"", std::nullopt},
      {"   \t ", std::nullopt},
      {"New Chat", std::nullopt},
      {"\"Side chat.\"", std::nullopt},
      {"New Thread", std::nullopt},
      {"new chat", "new chat"},
      {"New Chat Ideas", "New Chat Ideas"},
      {"Node.js \"quoted\" setup.", "Node.js \"quoted\" setup"},
      {"\u00a0 Caf\u00e9 menu \u00a0", "Caf\u00e9 menu"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_topic_title(c.reply), c.title) << c.reply;
  }
}

}  // namespace
}  // namespace quorvex::tools::wire
