#include "browser/cdp/page_consoles.h"

#include <algorithm>
#include <utility>

#include "browser/cdp/cdp_message.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

// The most characters of one console text told to the model; a longer one is cut and marked.
constexpr std::size_t kMaxEntryChars = 500;

// The kind of entry as the model reads it: the console call's type, or "uncaught" for an exception.
std::string entry_kind(const ConsoleEntry& entry) {
  constexpr std::string_view kCall = "runtime.consoleAPICalled.";
  if (entry.source.starts_with(kCall)) return entry.source.substr(kCall.size());
  return "uncaught";
}

}  // namespace

void PageConsoles::on_message(CdpPipe& pipe, const CdpMessage& message) {
  if (message.kind != CdpMessage::Kind::kEvent) return;
  if (message.method == "Target.attachedToTarget") {
    const std::string session = string_member(message.params, "sessionId");
    const Json* info = find_member(message.params, "targetInfo");
    if (session.empty() || info == nullptr || !info->is_object() || string_member(*info, "type") != "page") return;
    {
      std::lock_guard lock(mutex_);
      news_[string_member(*info, "targetId")];
    }
    pipe.send_now(session, "Runtime.enable", Json::object());
    return;
  }
  if (message.method == "Target.detachedFromTarget") {
    std::lock_guard lock(mutex_);
    news_.erase(string_member(message.params, "targetId"));
    return;
  }
  if (message.method != "Runtime.consoleAPICalled" && message.method != "Runtime.exceptionThrown") return;
  auto page = pipe.attached_target(message.session_id);
  if (!page || page->type != "page") return;
  auto entry = console_entry_of_event(message, ConsoleCalls::kEvery);
  if (!entry) return;
  std::lock_guard lock(mutex_);
  auto found = news_.find(page->target_id);
  if (found == news_.end()) return;
  ConsoleNews& news = found->second;
  news.entries.push_back(std::move(*entry));
  if (news.entries.size() > kKeptConsoleEntries) {
    news.entries.erase(news.entries.begin());
    ++news.dropped;
  }
}

ConsoleNews PageConsoles::take_news(const std::string& target_id) {
  std::lock_guard lock(mutex_);
  auto found = news_.find(target_id);
  if (found == news_.end()) return {};
  return std::exchange(found->second, ConsoleNews{});
}

std::string render_console_news(const ConsoleNews& news, std::size_t limit) {
  if (news.entries.empty()) return {};
  const std::size_t shown = std::min(limit, news.entries.size());
  const std::size_t left_out = news.dropped + news.entries.size() - shown;
  std::string text = "Console of the page (" + std::to_string(news.dropped + news.entries.size()) + " new";
  if (left_out > 0) text += ", the last " + std::to_string(shown) + " shown";
  text += "):";
  for (std::size_t i = news.entries.size() - shown; i < news.entries.size(); ++i) {
    const ConsoleEntry& entry = news.entries[i];
    text += "\n[" + entry_kind(entry) + "] " + truncate_chars(entry.text, kMaxEntryChars);
    if (entry.url && !entry.url->empty()) {
      text += " (" + *entry.url;
      if (entry.line_number) text += ":" + std::to_string(*entry.line_number + 1);
      text += ")";
    }
  }
  return text;
}

}  // namespace quorvex::browser
