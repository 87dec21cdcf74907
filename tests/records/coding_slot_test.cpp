#include "records/coding_slot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::records {
namespace {

TEST(CodingAgentName, OnlySlotBNamesTheSecondAgent) {
  struct Case {
    std::optional<std::string_view> slot;
    bool slot_b;
    std::string_view agent;
  };
  const Case cases[] = {
      {"b", true, "CodingAgentB"},   {" B ", true, "CodingAgentB"}, {"\tb\n", true, "CodingAgentB"},
      {"\u00a0b\t", true, "CodingAgentB"}, {"a", false, "CodingAgentA"}, {"x", false, "CodingAgentA"},
      {"", false, "CodingAgentA"},   {"bb", false, "CodingAgentA"}, {"b a", false, "CodingAgentA"},
      {std::nullopt, false, "CodingAgentA"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.slot ? '"' + std::string(*c.slot) + '"' : std::string("none");
    if (c.slot) {
      EXPECT_EQ(is_slot_b(*c.slot), c.slot_b) << shown;
    }
    EXPECT_EQ(coding_agent_for_slot(c.slot), c.agent) << shown;
  }
}

}  // namespace
}  // namespace quorvex::records
