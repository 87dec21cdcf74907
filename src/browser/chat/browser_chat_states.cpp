#include "browser/chat/browser_chat_states.h"

#include <limits>
#include <utility>

#include "support/text.h"

namespace quorvex::browser {
namespace {

using Lock = std::lock_guard<std::mutex>;

void start_page_memory_afresh(BrowserChatState& state) {
  state.snapshot_tab.reset();
  state.document_id.reset();
  state.element_refs.clear();
  state.ref_frames.clear();
  state.last_steps.clear();
  state.live_steps.clear();
  state.live_page_text.reset();
}

// Adds one, staying at the largest value; returns the new value.
std::uint32_t count_one(std::uint32_t& counter) {
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
  return counter;
}

bool is_element_ref_text(std::string_view text) {
  if (text.size() <= 1 || text.front() != 'e') return false;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

BrowserChatStates::BrowserChatStates(std::function<bool()> running) : running_(std::move(running)) {}

bool BrowserChatStates::running() const { return running_ && running_(); }

const BrowserChatState* BrowserChatStates::find(std::string_view chat_id) const {
  std::string_view key = trim_white_space(chat_id);
  if (key.empty()) return &default_entry_;
  auto found = by_chat_.find(std::string(key));
  return found == by_chat_.end() ? nullptr : &found->second;
}

BrowserChatState& BrowserChatStates::entry(std::string_view chat_id) {
  std::string_view key = trim_white_space(chat_id);
  if (key.empty()) return default_entry_;
  return by_chat_[std::string(key)];
}

void BrowserChatStates::bind_working_tab(std::string_view chat_id, std::string_view target_id) {
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  if (state.working_tab != target_id) {
    start_page_memory_afresh(state);
    state.working_tab = std::string(target_id);
    state.tab_closed = false;
  }
  state.idle_calls = 0;
  state.idle_turns = 0;
}

void BrowserChatStates::store_page_snapshot(std::string_view chat_id, std::string_view target_id,
                                            const PageSnapshot& snapshot) {
  bind_working_tab(chat_id, target_id);
  ElementRefs refs = snapshot.element_refs;
  ElementRefFrames ref_frames = snapshot.ref_frames;
  std::vector<WebMcpTool> tools = snapshot.webmcp_tools;
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  state.snapshot_tab = std::string(target_id);
  state.document_id = snapshot.document_id;
  state.element_refs = std::move(refs);
  state.ref_frames = std::move(ref_frames);
  state.webmcp_tools = std::move(tools);
}

void BrowserChatStates::record_step(std::string_view chat_id, std::string text) {
  std::string step = quorvex::trimmed(text);
  if (step.empty()) return;
  Lock lock(mutex_);
  std::vector<std::string>& steps = entry(chat_id).last_steps;
  steps.push_back(std::move(step));
  if (steps.size() > kMaxBrowserSteps) {
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() - kMaxBrowserSteps));
  }
}

std::optional<std::string> BrowserChatStates::working_tab(std::string_view chat_id) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state == nullptr ? std::nullopt : state->working_tab;
}

std::vector<std::string> BrowserChatStates::last_steps(std::string_view chat_id) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state == nullptr ? std::vector<std::string>{} : state->last_steps;
}

std::vector<WebMcpTool> BrowserChatStates::webmcp_tools(std::string_view chat_id) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state == nullptr ? std::vector<WebMcpTool>{} : state->webmcp_tools;
}

bool BrowserChatStates::flag(std::string_view chat_id) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state != nullptr && state->handed_to_user;
}

void BrowserChatStates::set_flag(std::string_view chat_id, bool value) {
  Lock lock(mutex_);
  entry(chat_id).handed_to_user = value;
}

bool BrowserChatStates::chat_has_working_tab(std::string_view chat_id) const {
  return running() && working_tab(chat_id).has_value();
}

bool BrowserChatStates::chat_has_webmcp_tools(std::string_view chat_id) const {
  if (!chat_has_working_tab(chat_id)) return false;
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state != nullptr && !state->webmcp_tools.empty();
}

void BrowserChatStates::reset_browser_idle_turns(std::string_view chat_id) {
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  state.idle_calls = 0;
  state.idle_turns = 0;
}

bool BrowserChatStates::count_browser_idle_turn(std::string_view chat_id) {
  if (!chat_has_working_tab(chat_id)) return false;
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  if (!state.working_tab.has_value()) return false;
  return count_one(state.idle_calls) >= 2;
}

bool BrowserChatStates::count_browser_idle_wake(std::string_view chat_id, bool browser_used) {
  if (!chat_has_working_tab(chat_id)) return false;
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  if (!state.working_tab.has_value()) return false;
  if (browser_used) {
    state.idle_turns = 0;
    return false;
  }
  return count_one(state.idle_turns) >= 2;
}

void BrowserChatStates::drop(std::string_view chat_id) {
  Lock lock(mutex_);
  std::string_view key = trim_white_space(chat_id);
  if (key.empty()) {
    default_entry_ = BrowserChatState{};
    return;
  }
  by_chat_.erase(std::string(key));
}

void BrowserChatStates::forget_browser_tab(std::string_view target_id) {
  Lock lock(mutex_);
  if (default_entry_.working_tab == target_id) default_entry_ = BrowserChatState{};
  std::erase_if(by_chat_, [&](const auto& item) { return item.second.working_tab == target_id; });
}

void BrowserChatStates::note_tab_closed(std::string_view target_id) {
  Lock lock(mutex_);
  auto mark = [&](BrowserChatState& state) {
    if (state.working_tab != target_id) return;
    BrowserChatState closed;
    closed.working_tab = state.working_tab;
    closed.tab_closed = true;
    state = std::move(closed);
  };
  mark(default_entry_);
  for (auto& [key, state] : by_chat_) mark(state);
}

bool BrowserChatStates::tab_closed(std::string_view chat_id) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  return state != nullptr && state->tab_closed;
}

std::set<std::string> BrowserChatStates::all_working_tab_ids() const {
  Lock lock(mutex_);
  std::set<std::string> ids;
  if (default_entry_.working_tab.has_value()) ids.insert(*default_entry_.working_tab);
  for (const auto& [key, state] : by_chat_) {
    if (state.working_tab.has_value()) ids.insert(*state.working_tab);
  }
  return ids;
}

ElementRefResolution BrowserChatStates::resolve_element_ref(std::string_view text, std::string_view tab_id,
                                                            std::uint64_t document_id,
                                                            std::string_view chat_id) const {
  std::string ref = quorvex::trimmed(text);
  if (!is_element_ref_text(ref)) return {};
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  if (state == nullptr) return {ElementRefResolution::Kind::kError, 0, {}, "Unknown reference " + ref + "."};
  if (state->snapshot_tab != tab_id || state->document_id != document_id) {
    return {ElementRefResolution::Kind::kError, 0, {}, "That reference belongs to an older page."};
  }
  auto found = state->element_refs.find(ref);
  if (found == state->element_refs.end()) {
    return {ElementRefResolution::Kind::kError, 0, {}, "Unknown reference " + ref + "."};
  }
  auto frame = state->ref_frames.find(ref);
  return {ElementRefResolution::Kind::kNode, found->second, frame == state->ref_frames.end() ? "" : frame->second, {}};
}

std::optional<std::string> BrowserChatStates::cached_live_text(std::string_view chat_id,
                                                               const std::vector<std::string>& steps) const {
  Lock lock(mutex_);
  const BrowserChatState* state = find(chat_id);
  if (state == nullptr || !state->live_page_text.has_value() || state->live_steps != steps) return std::nullopt;
  return state->live_page_text;
}

void BrowserChatStates::cache_live_text(std::string_view chat_id, std::string text, std::vector<std::string> steps) {
  Lock lock(mutex_);
  BrowserChatState& state = entry(chat_id);
  state.live_page_text = std::move(text);
  state.live_steps = std::move(steps);
}

void BrowserChatStates::clear_live_text(std::string_view chat_id) {
  Lock lock(mutex_);
  const BrowserChatState* found = find(chat_id);
  if (found == nullptr) return;
  BrowserChatState& state = entry(chat_id);
  state.live_page_text.reset();
  state.live_steps.clear();
}

}  // namespace quorvex::browser
