#include "agent/turn/rounds/thread_exchange_cache.h"

#include <algorithm>
#include <unordered_map>

#include "llm/kept_wire_text_release.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/turn/prompt/token_estimate.h"
#include "agent/turn/prompt/wire_cap.h"
#include "support/text.h"
#include "workspace/index_lookups.h"

namespace quorvex::turn {

namespace {

bool has_seat_map(const llm::ProviderChatMessage& message) {
  return message.metadata && message.metadata->is_object() && !message.metadata->empty();
}

bool has_seats(const llm::ProviderChatMessage& message) {
  return has_seat_map(message) || !tools::find_seated_file_blocks(message.content).empty();
}

bool has_context_slot(const llm::ProviderChatMessage& message) {
  return message.context_slot && *message.context_slot >= 1;
}

std::vector<SeatedFileGroup> seated_file_groups(const std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<SeatedFileGroup> groups;
  for (const llm::ProviderChatMessage& message : messages) {
    if (message.role != "tool" || !has_seats(message)) continue;
    const auto versions = tools::collect_seated_file_versions({message});
    SeatedFileGroup group;
    for (const tools::SeatedFileBlock& block : tools::find_seated_file_blocks(message.content)) {
      const auto version = versions.find(block.path);
      group.emplace_back(block.path, version != versions.end() ? version->second : std::string());
    }
    if (!group.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

std::ptrdiff_t last_user_index(const std::vector<llm::ProviderChatMessage>& messages) {
  for (std::size_t i = messages.size(); i > 0; --i) {
    if (messages[i - 1].role == "user") return static_cast<std::ptrdiff_t>(i - 1);
  }
  return -1;
}

bool files_unchanged(const ExchangeReuseRequest& request, const ports::AppPaths& app,
                     const std::vector<SeatedFileGroup>& groups) {
  if (groups.empty()) return true;
  const std::string root = trimmed(request.workspace_root.value_or(""));
  if (root.empty()) return false;
  for (const SeatedFileGroup& group : groups) {
    for (const auto& [path, version] : group) {
      if (version.empty()) return false;
      if (workspace::read_content_fingerprint_key(app, root, path).value_or("") != version) return false;
    }
  }
  return true;
}

// A region that holds this much more than its conversation's texts (twice them and a few chunks) is left
// for a new one.
constexpr std::size_t kRegionSlackChunks = 4;

// The region a conversation's kept texts go into: the thread's last one while the conversation still
// shares a text with it and it holds not much more than the conversation, else a new one.
std::shared_ptr<ChunkedRegion> region_for(const std::vector<llm::KeptChatMessage>& messages,
                                          std::shared_ptr<ChunkedRegion> last) {
  if (last) {
    bool shares = false;
    std::size_t text_bytes = 0;
    for (const llm::KeptChatMessage& message : messages) {
      if (!message.wire) continue;
      shares = shares || message.wire->memory() == last.get();
      text_bytes += message.wire->text.size();
    }
    if (shares && last->mapped_bytes() <= 2 * text_bytes + kRegionSlackChunks * ChunkedRegion::kDefaultChunkBytes) {
      return last;
    }
  }
  return ChunkedRegion::make();
}

using CopiedTexts = std::vector<std::pair<std::weak_ptr<const llm::KeptWireText>, std::shared_ptr<const llm::KeptWireText>>>;

// Each message's text that the last store copied from the very text it carries now, replaced by that copy;
// `origins` gets, message by message, the text it was copied from (none for the others).
void take_copied_texts(std::vector<llm::KeptChatMessage>& messages, const CopiedTexts& copied,
                       std::vector<std::weak_ptr<const llm::KeptWireText>>& origins) {
  origins.assign(messages.size(), {});
  if (copied.empty()) return;
  std::unordered_map<const llm::KeptWireText*, const std::shared_ptr<const llm::KeptWireText>*> copies;
  copies.reserve(copied.size());
  // A text still alive is the one it was copied from: while it lives no other takes its address.
  std::vector<std::shared_ptr<const llm::KeptWireText>> alive;
  alive.reserve(copied.size());
  for (const auto& [from, copy] : copied) {
    std::shared_ptr<const llm::KeptWireText> origin = from.lock();
    if (!origin) continue;
    copies.emplace(origin.get(), &copy);
    alive.push_back(std::move(origin));
  }
  for (std::size_t at = 0; at < messages.size(); ++at) {
    llm::KeptChatMessage& message = messages[at];
    if (!message.wire) continue;
    const auto found = copies.find(message.wire.get());
    if (found == copies.end()) continue;
    origins[at] = message.wire;
    message.wire = *found->second;
  }
}

// Every kept text of the messages not yet in the region, copied into it; each copy made or taken from the
// last store listed beside the text it was first copied from.
CopiedTexts move_texts_into(std::vector<llm::KeptChatMessage>& messages, ChunkedRegion& region,
                            std::vector<std::weak_ptr<const llm::KeptWireText>>& origins) {
  CopiedTexts copied;
  for (std::size_t at = 0; at < messages.size(); ++at) {
    llm::KeptChatMessage& message = messages[at];
    if (!message.wire) continue;
    if (message.wire->memory() != &region) {
      if (origins[at].expired()) origins[at] = message.wire;
      message.wire = llm::kept_wire_text_in(*message.wire, &region);
    }
    if (!origins[at].expired()) copied.emplace_back(std::move(origins[at]), message.wire);
  }
  return copied;
}

}  // namespace

void ThreadExchangeCache::store(std::string_view thread_id, const std::vector<llm::ProviderChatMessage>& messages,
                                std::chrono::steady_clock::time_point now, llm::KeptTexts texts) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return;
  std::shared_ptr<ChunkedRegion> last;
  CopiedTexts copied;
  {
    auto entries = entries_.lock();
    if (!entries.ok()) return;
    const auto found = (*entries)->find(id);
    if (found != (*entries)->end()) {
      last = found->second.texts;
      copied = found->second.copied;
    }
  }
  Kept entry{seated_file_groups(messages), {}, now, {}, {}};
  entry.messages.reserve(messages.size());
  for (const llm::ProviderChatMessage& message : messages) {
    if (!has_context_slot(message)) entry.messages.push_back(llm::keep_chat_message(message, texts));
  }
  std::vector<std::weak_ptr<const llm::KeptWireText>> origins;
  take_copied_texts(entry.messages, copied, origins);
  copied.clear();
  entry.texts = region_for(entry.messages, std::move(last));
  entry.copied = move_texts_into(entry.messages, *entry.texts, origins);
  auto entries = entries_.lock();
  if (!entries.ok()) return;
  std::map<std::string, Kept>& map = **entries;
  std::swap(map[id], entry);  // the entry replaced goes after the lock is released
  std::erase_if(map, [now](const auto& item) { return now - item.second.stored_at > kThreadExchangeReuseWindow; });
  while (map.size() > kThreadExchangeCacheEntries) {
    map.erase(std::min_element(map.begin(), map.end(), [](const auto& a, const auto& b) {
      return a.second.stored_at < b.second.stored_at;
    }));
  }
}

void ThreadExchangeCache::forget(std::string_view thread_id) {
  Kept dropped;
  auto entries = entries_.lock();
  if (!entries.ok()) return;
  const auto found = (*entries)->find(trimmed(thread_id));
  if (found == (*entries)->end()) return;
  std::swap(dropped, found->second);
  (*entries)->erase(found);
}

std::size_t ThreadExchangeCache::size() {
  auto entries = entries_.lock();
  return entries.ok() ? (*entries)->size() : 0;
}

std::shared_ptr<const ChunkedRegion> ThreadExchangeCache::texts_region(std::string_view thread_id) {
  auto entries = entries_.lock();
  if (!entries.ok()) return nullptr;
  const auto found = (*entries)->find(trimmed(thread_id));
  if (found == (*entries)->end()) return nullptr;
  return found->second.texts;
}

std::optional<ThreadExchangeEntry> ThreadExchangeCache::copy(std::string_view thread_id) {
  auto entries = entries_.lock();
  if (!entries.ok()) return std::nullopt;
  const auto found = (*entries)->find(trimmed(thread_id));
  if (found == (*entries)->end()) return std::nullopt;
  const Kept& kept = found->second;
  ThreadExchangeEntry entry{kept.file_groups, {}, kept.stored_at};
  entry.messages.reserve(kept.messages.size());
  for (const llm::KeptChatMessage& message : kept.messages) entry.messages.push_back(llm::restore_chat_message(message));
  return entry;
}

ThreadExchangeCache& thread_exchange_cache() {
  static ThreadExchangeCache cache;
  return cache;
}

void cache_thread_exchange(ThreadExchangeCache& cache, std::string_view thread_id,
                           const std::vector<llm::ProviderChatMessage>& messages, std::uint64_t wire_cap,
                           std::chrono::steady_clock::time_point now, llm::KeptTexts texts) {
  if (wire_cap != 0) {
    std::uint64_t kept_tokens = 0;
    for (const llm::ProviderChatMessage& message : messages) {
      if (!has_context_slot(message)) {
        kept_tokens = saturating_add(kept_tokens, estimate_message_wire_tokens(message, texts));
      }
    }
    if (kept_tokens > wire_cap) {
      cache.forget(thread_id);
      return;
    }
  }
  cache.store(thread_id, messages, now, texts);
}

void cache_thread_exchange(std::string_view thread_id, const std::vector<llm::ProviderChatMessage>& messages,
                           std::uint64_t wire_cap, llm::KeptTexts texts) {
  cache_thread_exchange(thread_exchange_cache(), thread_id, messages, wire_cap, std::chrono::steady_clock::now(),
                        texts);
}

std::optional<ThreadExchangeEntry> reusable_thread_exchange(ThreadExchangeCache& cache, const ports::AppPaths& app,
                                                            const ExchangeReuseRequest& request,
                                                            std::chrono::steady_clock::time_point now) {
  std::optional<ThreadExchangeEntry> entry = cache.copy(request.thread_id);
  if (!entry || entry->messages.empty()) return std::nullopt;
  if (now - entry->stored_at > kThreadExchangeReuseWindow) return std::nullopt;
  if (!files_unchanged(request, app, entry->file_groups)) return std::nullopt;
  return entry;
}

std::optional<ThreadExchangeEntry> reusable_thread_exchange(const ports::AppPaths& app,
                                                            const ExchangeReuseRequest& request) {
  return reusable_thread_exchange(thread_exchange_cache(), app, request, std::chrono::steady_clock::now());
}

void install_thread_exchange(ThreadExchangeEntry entry, const ExchangeReuseRequest& request, TurnWorld& world) {
  std::vector<llm::ProviderChatMessage> messages = std::move(entry.messages);
  std::size_t added = 1;
  const std::string answer = trimmed(request.previous_answer_text);
  if (!answer.empty()) {
    messages.push_back(llm::new_chat_message("assistant", answer));
    ++added;
  }
  llm::ProviderChatMessage user = llm::new_chat_message("user", request.user_content);
  if (!request.user_images.empty()) user.images = request.user_images;
  messages.push_back(std::move(user));
  std::erase_if(messages, has_context_slot);
  world.messages = std::move(messages);
  world.turn_start_mark = world.messages.size() >= added ? world.messages.size() - added : 0;
}

bool reuse_cached_thread_exchange(ThreadExchangeCache& cache, const ports::AppPaths& app,
                                  const ExchangeReuseRequest& request, TurnWorld& world,
                                  std::chrono::steady_clock::time_point now) {
  std::optional<ThreadExchangeEntry> entry = reusable_thread_exchange(cache, app, request, now);
  if (!entry) return false;
  install_thread_exchange(std::move(*entry), request, world);
  return true;
}

bool reuse_cached_thread_exchange(const ports::AppPaths& app, const ExchangeReuseRequest& request, TurnWorld& world) {
  return reuse_cached_thread_exchange(thread_exchange_cache(), app, request, world, std::chrono::steady_clock::now());
}

std::vector<llm::ProviderChatMessage> collect_seating_exchanges(const std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<llm::ProviderChatMessage> exchanges;
  std::size_t index = 0;
  while (index < messages.size()) {
    const llm::ProviderChatMessage& message = messages[index];
    if (message.role != "assistant" || !message.tool_calls || message.tool_calls->empty()) {
      ++index;
      continue;
    }
    std::vector<std::string> ids;
    for (const llm::ProviderToolCall& call : *message.tool_calls) ids.push_back(call.id);
    std::size_t next = index + 1;
    bool seats = false;
    while (next < messages.size() && messages[next].role == "tool" && messages[next].tool_call_id &&
           std::find(ids.begin(), ids.end(), *messages[next].tool_call_id) != ids.end()) {
      seats = seats || has_seat_map(messages[next]);
      ++next;
    }
    if (seats) exchanges.insert(exchanges.end(), messages.begin() + index, messages.begin() + next);
    index = next;
  }
  return exchanges;
}

void rebuild_history_before_last_user(TurnWorld& world, std::vector<llm::ProviderChatMessage>& carried) {
  const std::ptrdiff_t user = last_user_index(world.messages);
  const std::vector<llm::ProviderChatMessage> head(
      world.messages.begin(), user < 0 ? world.messages.end() : world.messages.begin() + user);
  std::vector<llm::ProviderChatMessage> exchanges = collect_seating_exchanges(head);
  carried = exchanges.empty() ? collect_seating_exchanges(carried) : std::move(exchanges);
  world.turn_start_mark = 0;
}

void insert_before_last_user_message(TurnWorld& world, const std::vector<llm::ProviderChatMessage>& messages) {
  if (messages.empty()) return;
  const std::ptrdiff_t user = last_user_index(world.messages);
  const auto at = user < 0 ? world.messages.end() : world.messages.begin() + user;
  world.messages.insert(at, messages.begin(), messages.end());
}

bool hang_file_blocks_in_tool_messages(std::vector<llm::ProviderChatMessage>& messages,
                                       const std::vector<std::string>& paths) {
  if (paths.empty() || messages.empty()) return false;
  bool changed = false;
  for (llm::ProviderChatMessage& message : messages) {
    if (message.role != "tool") continue;
    std::string hung = tools::hang_seated_file_blocks(message.content, paths);
    if (hung == message.content) continue;
    message.content = std::move(hung);
    llm::forget_wire_text(message);
    tools::unseat_paths(message, paths);
    changed = true;
  }
  return changed;
}

}  // namespace quorvex::turn
