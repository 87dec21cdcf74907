#pragma once
// The LLM settings a window lends Remote Control for the turns a phone starts in it
// (gateway_set_session_credentials), kept for the application's session only and given back to the window as
// they were lent (gateway_get_session_credentials). A phone is shown them with their keys masked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::records {

struct SessionCredentials {
  std::string provider;  // "openrouter" or "openai_compatible"
  std::string open_router_api_key;
  std::string model;
  std::optional<std::int64_t> model_context_length;
  std::optional<std::int64_t> max_context_tokens;
  std::optional<Json> custom_provider;  // the endpoint entry in use, as the window keeps it
  std::vector<Json> custom_providers;   // every endpoint entry the window keeps
  std::optional<std::string> stt_provider;
  bool web_search = false;
  bool tts_enabled = false;
  bool tts_auto_play = false;
  std::optional<std::string> tts_provider;
  std::optional<std::string> tts_voice;
};
// Written with every key, a setting the window has none of as null.
const RecordDescription<SessionCredentials>& describe(Tag<SessionCredentials>);

}  // namespace quorvex::records
