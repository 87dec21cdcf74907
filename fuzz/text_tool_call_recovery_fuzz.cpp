// Fuzz target of the tool transport strip and the text tool-call recovery: any reply text, complete
// or cut off, must strip and recover without a crash, and the results must hold their invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "llm/text_tool_call_recovery.h"
#include "llm/tool_transport_strip.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_recovery(const quorvex::llm::TextToolCallRecovery& result) {
  require(result.text.find('\0') == std::string::npos);
  require(result.calls_recovered == (result.recovered_count > 0));
  if (!result.markup_stripped) require(result.recovered_count == 0);
  if (result.calls_recovered) require(result.recovered_count == result.tool_calls.size());
  for (const auto& call : result.tool_calls) {
    if (!call.recovered_from_text) continue;
    require(call.id.starts_with("dsml-recovered-"));
    require(call.type == "function");
    require(!quorvex::Json::parse(call.function.arguments, nullptr, false).is_discarded());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string stripped = quorvex::llm::strip_tool_transport_markup(text);
  require(stripped.find('\0') == std::string::npos);
  require(stripped.size() <= text.size());
  require(!quorvex::llm::find_tool_call_marker(stripped));

  check_recovery(quorvex::llm::parse_text_tool_calls(text, {}));
  check_recovery(quorvex::llm::recover_text_tool_calls(text, {}));
  for (const auto& block : quorvex::llm::find_all_tag_blocks(text, "tool_call")) {
    require(block.start < block.end && block.end <= text.size());
  }
  return 0;
}
