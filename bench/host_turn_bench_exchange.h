#pragma once
// What the host-turn benches send and are answered: the request that starts a turn, and the
// scripted stream of one tool round: a short lead text, then one
// workspace query whose arguments carry `bytes` of prose, streamed in pieces as real models send
// tool-call arguments.

#include <cstddef>
#include <string>

#include "support/json.h"
#include "testing/local_llm_provider.h"

namespace quorvex::bench {

inline constexpr std::size_t kQueryArgumentPiece = 100;

// Each round asks a little differently (`query_number`): a repeated identical call is answered as a
// repeat.
inline testing::ReplyScript query_round_reply(const std::string& lead, const std::string& call_id, int query_number,
                                              std::size_t bytes) {
  std::string prose;
  while (prose.size() < bytes) prose += "the cart total sums each line price times its quantity, ";
  prose.resize(bytes);
  const std::string arguments = Json{{"query", "cart total " + std::to_string(query_number)}, {"why", prose}}.dump();
  testing::ReplyScript script;
  script.text(lead);
  for (std::size_t at = 0; at < arguments.size(); at += kQueryArgumentPiece) {
    script.tool_call(0, at == 0 ? call_id : "", at == 0 ? "workspace_query" : "",
                     arguments.substr(at, kQueryArgumentPiece));
  }
  return script.finish("tool_calls")
      .usage({{"prompt_tokens", 1000}, {"completion_tokens", 100}, {"total_tokens", 1100}})
      .done();
}

// The request that starts a bench turn on the local provider, as the window sends it.
inline Json bench_turn_start_request(const std::string& thread_id, const std::string& text, const std::string& folder,
                                     const std::string& provider_url) {
  return Json{{"request",
               {{"threadId", thread_id},
                {"text", text},
                {"workspaceRoot", folder},
                {"llm",
                 {{"provider", "openai_compatible"},
                  {"model", "vendor/bench-model"},
                  {"apiKey", "sk-local-bench"},
                  {"endpoint", provider_url}}}}}};
}

}  // namespace quorvex::bench
