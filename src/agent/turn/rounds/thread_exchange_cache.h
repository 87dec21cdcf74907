#pragma once
// What keeps conversation content that a rebuilt opening would lose.
//
// The thread exchange cache carries a thread's exact conversation into its next window-started turn instead
// of the re-rendered history: one process-wide map from thread id to the message list the thread's last turn
// ended with, the content fingerprints of the files that list seats and the time it was stored. A cached
// list is reused for at most 300 seconds and only while none of its seated files changed in the workspace
// index. An entry holds a whole conversation, so the map keeps no more than it can reuse: each store drops
// the entries older than the reuse window and, beyond 16 threads, the least recently stored. An entry shares
// each message's kept wire text with the turn (llm::KeptChatMessage) instead of holding a copy of its own:
// a store copies only the messages whose fields changed since their text was written, and the
// conversation lives once between turns. The texts an entry keeps live in a region of their own
// (support/chunked_region.h) that passes from the thread's entry to the next while its conversation
// goes on: a store copies into it only the texts written since (the turn's new or changed messages), so
// the conversation's long-lived texts pin none of the pages the turns' short-lived blocks are freed into.
// A text copied from one the turn still holds is known by that one, so the stores before each request of a
// long turn copy each of the turn's own texts once.
// A conversation opened afresh (from the stored thread) shares no text with the region and starts a new
// one, as does a store that finds the region holding much more than the conversation; the region goes
// back whole when the last text in it does. The map's one mutex is held only to put an entry in or take a copy
// out; a poisoned lock makes a store do nothing and a reuse a miss.
//
// The carried seating exchanges keep a turn's file-reading exchanges across the rebuilds of its opening.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/message_wire_text.h"
#include "llm/provider_chat_message.h"
#include "ports/app_paths.h"
#include "support/chunked_region.h"
#include "support/named_mutex.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

inline constexpr std::chrono::seconds kThreadExchangeReuseWindow{300};
inline constexpr std::size_t kThreadExchangeCacheEntries = 16;

// The (path, version) pairs of one tool message's seated file blocks, in block order.
using SeatedFileGroup = std::vector<std::pair<std::string, std::string>>;

struct ThreadExchangeEntry {
  std::vector<SeatedFileGroup> file_groups;  // one per seating tool message, in message order
  std::vector<llm::ProviderChatMessage> messages;
  std::chrono::steady_clock::time_point stored_at;
};

class ThreadExchangeCache {
  struct Kept {
    std::vector<SeatedFileGroup> file_groups;
    std::vector<llm::KeptChatMessage> messages;
    std::chrono::steady_clock::time_point stored_at;
    std::shared_ptr<ChunkedRegion> texts;  // where the messages' kept texts live
    // Each text copied into the region from one a turn still holds, beside the one it was copied from: a
    // running turn stores its conversation before every request, its messages carrying the texts it wrote
    // itself, and each of those is copied once, not once a request.
    std::vector<std::pair<std::weak_ptr<const llm::KeptWireText>, std::shared_ptr<const llm::KeptWireText>>> copied;
  };

 public:
  // Replaces the thread's entry, then drops the entries stored more than the reuse window before `now`
  // and, beyond kThreadExchangeCacheEntries, the least recently stored; a blank thread id stores nothing.
  // `texts` says whether the messages' kept texts are known to hold (llm::write_wire_texts).
  void store(std::string_view thread_id, const std::vector<llm::ProviderChatMessage>& messages,
             std::chrono::steady_clock::time_point now, llm::KeptTexts texts = llm::KeptTexts::check);
  // Drops the thread's entry (what it held goes after the lock is released).
  void forget(std::string_view thread_id);
  // A copy of the thread's entry; none when there is none or the lock is poisoned.
  std::optional<ThreadExchangeEntry> copy(std::string_view thread_id);
  // How many threads have an entry (0 when the lock is poisoned).
  std::size_t size();
  // The region the thread's entry keeps its texts in; none when there is no entry or the lock is poisoned.
  std::shared_ptr<const ChunkedRegion> texts_region(std::string_view thread_id);

 private:
  NamedMutex<std::map<std::string, Kept>> entries_{"thread exchange cache lock"};
};

// The one cache of the process.
ThreadExchangeCache& thread_exchange_cache();

// What a reuse needs besides the world.
struct ExchangeReuseRequest {
  std::string thread_id;
  std::optional<std::string> workspace_root;
  std::string user_content;             // added unchanged
  std::string previous_answer_text;     // added trimmed, when not blank
  std::vector<std::string> user_images;  // given to the user message when not empty
};

// Stores the turn's final message list (messages of context slot 1 and above left out) with the versions of
// the files its tool messages seat. A list whose kept messages alone are estimated past `wire_cap` tokens
// (0: no cap) is one the next turn cannot carry (its opening gives way to the stored thread), so the
// thread's entry is dropped instead of kept.
void cache_thread_exchange(ThreadExchangeCache& cache, std::string_view thread_id,
                           const std::vector<llm::ProviderChatMessage>& messages, std::uint64_t wire_cap,
                           std::chrono::steady_clock::time_point now, llm::KeptTexts texts = llm::KeptTexts::check);
void cache_thread_exchange(std::string_view thread_id, const std::vector<llm::ProviderChatMessage>& messages,
                           std::uint64_t wire_cap, llm::KeptTexts texts = llm::KeptTexts::check);

// Installs the cached list (then the previous answer and the user message) as the world's messages and
// points the turn start mark at the first added message, when the entry is at most 300 seconds old and every
// seated file still has its recorded fingerprint in the workspace index. False when nothing was changed.
bool reuse_cached_thread_exchange(ThreadExchangeCache& cache, const ports::AppPaths& app,
                                  const ExchangeReuseRequest& request, TurnWorld& world,
                                  std::chrono::steady_clock::time_point now);
bool reuse_cached_thread_exchange(const ports::AppPaths& app, const ExchangeReuseRequest& request, TurnWorld& world);

// The two halves of a reuse, for an opening that decides early: the thread's entry when a reuse at `now`
// would install it (a copy), then its installation (with the previous answer and the user message).
std::optional<ThreadExchangeEntry> reusable_thread_exchange(ThreadExchangeCache& cache, const ports::AppPaths& app,
                                                            const ExchangeReuseRequest& request,
                                                            std::chrono::steady_clock::time_point now);
std::optional<ThreadExchangeEntry> reusable_thread_exchange(const ports::AppPaths& app,
                                                            const ExchangeReuseRequest& request);
void install_thread_exchange(ThreadExchangeEntry entry, const ExchangeReuseRequest& request, TurnWorld& world);

// Copies of the list's exchanges (an assistant message with calls and the tool messages directly answering
// it) in which at least one tool message has a non-empty seated-file map.
std::vector<llm::ProviderChatMessage> collect_seating_exchanges(const std::vector<llm::ProviderChatMessage>& messages);

// Takes the seating exchanges before the world's last user message as the carried exchanges (when there are
// none, keeps the seating ones among the carried); sets the turn start mark to 0.
void rebuild_history_before_last_user(TurnWorld& world, std::vector<llm::ProviderChatMessage>& carried);

// Inserts copies of the messages just before the world's last user message (at the end when there is none).
void insert_before_last_user_message(TurnWorld& world, const std::vector<llm::ProviderChatMessage>& messages);

// Hangs the seated file blocks of the paths in every tool message and unseats the paths from the messages
// that changed; true when one did.
bool hang_file_blocks_in_tool_messages(std::vector<llm::ProviderChatMessage>& messages,
                                       const std::vector<std::string>& paths);

}  // namespace quorvex::turn
