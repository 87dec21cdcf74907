#include "agent/turn/topic_title_spawn.h"

#include <utility>

#include "brain/brain_notices.h"
#include "brain/thread_titles.h"
#include "llm/topic_title.h"
#include "records/record_json.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {


}  // namespace

bool spawn_topic_title(const TopicTitleHost& host, TopicTitleSpawnRequest request) {
  if (host.runtime == nullptr || is_blank(request.user_text) || is_blank(request.api_key) || is_blank(request.model)) {
    return false;
  }
  host.runtime->spawn([host, request = std::move(request)]() { return run_topic_title_task(host, request); });
  return true;
}

runtime::Task<void> run_topic_title_task(TopicTitleHost host, TopicTitleSpawnRequest request) {
  if (host.runtime == nullptr || !host.stores) co_return;
  auto open = [&host, &request]() { return host.stores->open(request.brain_db_path); };
  auto store = co_await host.runtime->run_blocking(std::move(open));
  if (!store.ok()) co_return;
  std::shared_ptr<brain::HistoryStore> history = *store;
  auto check = [&history, &request]() {
    return brain::thread_title_is_placeholder(*history, request.thread_id, request.provisional_title);
  };
  auto placeholder = co_await host.runtime->run_blocking(std::move(check));
  if (!placeholder.ok() || !*placeholder) co_return;

  llm::TopicTitleRequest ask;
  ask.text = request.user_text;
  ask.thread_id = request.thread_id;
  ask.api_key = request.api_key;
  ask.model_id = request.model;
  ask.endpoint = request.endpoint;
  ask.referer = host.referer;
  ask.openrouter_url = host.openrouter_url;
  ask.transfers = host.transfers;
  runtime::CancellationToken cancel = ask.cancel;
  auto asked = co_await runtime::with_timeout(llm::generate_topic_title(std::move(ask)), host.time_limit);
  cancel.cancel();  // ends an exchange the time limit cut short

  std::string title = request.provisional_title;
  if (asked && *asked && !is_blank(**asked)) title = **asked;
  auto save = [&history, &request, &title]() {
    return brain::set_thread_title_if_placeholder(*history, request.thread_id, title, request.provisional_title);
  };
  auto saved = co_await host.runtime->run_blocking(std::move(save));
  if (!saved.ok() || !saved->has_value() || !host.events || !host.windows) co_return;
  emit_thread_meta_updated(*host.events, *host.windows, request.window_label, **saved);
}

void emit_thread_meta_updated(ports::EventSink& events, const ports::WindowDirectory& windows,
                              const std::optional<std::string>& window_label, const Json& thread) {
  if (!window_label) return;
  const std::string label = trimmed(*window_label);
  if (label.empty() || !windows.has_window(label)) return;
  Status sent =
      events.emit_to(label, brain::kBrainNotifyEvent, records::to_json_value(brain::ThreadMetaUpdatedNotice{{}, thread}));
  (void)sent;  // a failed emit is ignored
}

}  // namespace quorvex::turn
