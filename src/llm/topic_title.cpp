#include "llm/topic_title.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "llm/chat_once.h"
#include "llm/provider_chat_message.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"
#include "llm/title_text.h"
#include "support/text.h"

namespace quorvex::llm {

namespace {

struct TitleCall {
  TopicTitleRequest request;
  std::vector<ProviderChatMessage> messages;
};

runtime::Task<Result<std::string>> topic_title_attempt(std::shared_ptr<const TitleCall> call) {
  const TopicTitleRequest& input = call->request;
  const std::optional<std::string>& endpoint = input.endpoint;
  const bool openrouter_dialect = uses_house_endpoint(endpoint);
  ChatOnceRequest request;
  request.body = build_one_shot_request_body(input.model_id, call->messages, 0.0, kTopicTitleMaxTokens,
                                             input.thread_id, openrouter_dialect);
  request.api_key = input.api_key;
  request.referer = input.referer;
  request.thread_id = input.thread_id;
  request.cancel = input.cancel;
  request.endpoint = optional_chat_completions_url(endpoint);
  request.openrouter_url = input.openrouter_url;
  request.transfers = input.transfers;
  Result<Json> reply = co_await openrouter_chat_once(std::move(request));
  if (!reply.ok()) co_return Err(reply.error());
  static const Json::json_pointer kContent("/choices/0/message/content");
  std::string content;
  if (reply->is_object() && reply->contains(kContent) && reply->at(kContent).is_string()) {
    content = trimmed(reply->at(kContent).get_ref<const std::string&>());
  }
  co_return content;  // an empty answer is a success: nothing to retry
}

}  // namespace

runtime::Task<std::optional<std::string>> generate_topic_title(TopicTitleRequest request) {
  std::string text = trim_to_char_limit(request.text);
  if (text.empty()) co_return std::string();
  auto call = std::make_shared<TitleCall>();
  call->messages = {new_chat_message("system", kTopicTitleSystemPrompt), new_chat_message("user", text)};
  call->request = std::move(request);
  std::shared_ptr<const TitleCall> shared = call;
  std::function<runtime::Task<Result<std::string>>(int)> attempt = [shared](int) {
    return topic_title_attempt(shared);
  };
  Result<std::string> content =
      co_await run_provider_attempts<std::string>(shared->request.cancel, shared->request.retry, std::move(attempt));
  if (!content.ok()) co_return std::nullopt;
  co_return clean_topic_title(*content);
}

}  // namespace quorvex::llm
