#include "turn/tool_round_calls.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvex::turn {
namespace {

llm::ProviderToolCall call(std::string id, std::string name, std::string arguments) {
  llm::ProviderToolCall c;
  c.id = std::move(id);
  c.function = {std::move(name), std::move(arguments)};
  c.thought_signature = "sig-" + c.id;
  return c;
}

FireReceiptLookup receipts(std::map<std::string, FiredCallRestatement> entries) {
  return [entries = std::move(entries)](const std::string& id, const std::string&) -> std::optional<FiredCallRestatement> {
    auto found = entries.find(id);
    if (found == entries.end()) return std::nullopt;
    return found->second;
  };
}

std::vector<std::string> describe(const std::vector<llm::ProviderToolCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.id + " " + c.function.name + " " + c.function.arguments);
  return out;
}

TEST(ToolRoundCallList, KeepsFiredCallsAndRestatesThem) {
  const std::vector<llm::ProviderToolCall> reply{call("c1", "read", "{\"p\":1}"), call("c2", "edit", "{}"),
                                                 call("c3", "grep", "{\"q\":\"x\"}")};
  // c2 has results but was never fired: the next request must not pair a result with it.
  const auto kept = tool_round_call_list(
      reply, {"c1", "c2"},
      receipts({{"c3", {" search ", "", false}}, {"c1", {"", " {\"p\":2} ", false}}}));
  EXPECT_EQ(describe(kept), (std::vector<std::string>{"c1 read {\"p\":2}", "c3 search {\"q\":\"x\"}"}));
  EXPECT_EQ(kept[0].thought_signature, "sig-c1");

  const auto own_arguments = tool_round_call_list(reply, {}, receipts({{"c2", {"write", "{\"z\":1}", true}}}));
  EXPECT_EQ(describe(own_arguments),
            (std::vector<std::string>{"c1 read {\"p\":1}", "c2 write {}", "c3 grep {\"q\":\"x\"}"}));
}

}  // namespace
}  // namespace quorvex::turn
