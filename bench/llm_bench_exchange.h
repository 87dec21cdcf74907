#pragma once
// What the LLM stream benches share: the local provider's script for a
// recorded stream and the request our client sends for it.

#include <cstddef>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "llm/stream_chat.h"
#include "llm_stream_fixture.h"
#include "testing/local_llm_provider.h"

namespace quorvex::bench {

// The provider's reply: the stream's events, one HTTP chunk each, or grouped
// into writes of about `write_bytes` when that is larger than an event.
inline std::shared_ptr<testing::ReplyScript> reply_script_of(const RecordedStream& recorded,
                                                              std::size_t write_bytes = 0) {
  auto script = std::make_shared<testing::ReplyScript>();
  std::size_t start = 0;
  for (const std::size_t end : recorded.event_ends) {
    if (end - start < write_bytes && end != recorded.bytes.size()) continue;
    script->raw(recorded.bytes.substr(start, end - start));
    start = end;
  }
  return script;
}

// A provider on 127.0.0.1 that answers every request with `script`.
inline void serve_script(testing::LocalLlmProvider& provider, std::shared_ptr<testing::ReplyScript> script) {
  provider.set_chooser([script](const testing::ProviderRequest&) { return *script; });
}

// The streaming request of the benches; `sink` sees every delta.
inline llm::StreamChatRequest bench_stream_request(const std::string& chat_url,
                                                   llm::StreamDeltaSink sink) {
  llm::StreamChatRequest request;
  request.body = nlohmann::json{
      {"model", "vendor/bench-model"},
      {"stream", true},
      {"messages", nlohmann::json::array({nlohmann::json{{"role", "user"}, {"content", "benchmark"}}})}};
  request.api_key = "sk-local-bench";
  request.model = "vendor/bench-model";
  request.endpoint = chat_url;
  request.sink = std::move(sink);
  return request;
}

}  // namespace quorvex::bench
