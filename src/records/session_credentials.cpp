#include "records/session_credentials.h"

#include "records/codec.h"

namespace quorvex::records {

const RecordDescription<SessionCredentials>& describe(Tag<SessionCredentials>) {
  using R = SessionCredentials;
  static const auto description = RecordDescription<R>("SessionCredentials")
                                      .required("provider", &R::provider)
                                      .defaulted("openRouterApiKey", &R::open_router_api_key)
                                      .required("model", &R::model)
                                      .optional("modelContextLength", &R::model_context_length)
                                      .optional("maxContextTokens", &R::max_context_tokens)
                                      .optional("customProvider", &R::custom_provider)
                                      .defaulted("customProviders", &R::custom_providers)
                                      .optional("sttProvider", &R::stt_provider)
                                      .defaulted("webSearch", &R::web_search)
                                      .defaulted("ttsEnabled", &R::tts_enabled)
                                      .defaulted("ttsAutoPlay", &R::tts_auto_play)
                                      .optional("ttsProvider", &R::tts_provider)
                                      .optional("ttsVoice", &R::tts_voice);
  return description;
}

}  // namespace quorvex::records
