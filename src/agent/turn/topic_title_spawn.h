#pragma once
// The short topic title of a new chat, asked for in the background when a turn ends while the chat
// still has its provisional or a placeholder title, and the notice by which the window learns that
// a thread's metadata changed (`vantor://desktop-brain-notify`, action "thread_meta_updated").

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "brain/brain_notify_event.h"
#include "brain/history_stores.h"
#include "http/transfer_loop.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::turn {

inline constexpr const char* kThreadMetaUpdatedAction = "thread_meta_updated";
inline constexpr std::chrono::seconds kTopicTitleTimeLimit{30};

// What the background task needs of the application; it keeps its own references, so the task may
// outlive the turn.
struct TopicTitleHost {
  runtime::Runtime* runtime = nullptr;
  std::shared_ptr<brain::HistoryStores> stores;
  std::shared_ptr<ports::EventSink> events;
  std::shared_ptr<const ports::WindowDirectory> windows;
  http::LoopClient transfers;
  std::string referer;                        // the application's site address
  std::optional<std::string> openrouter_url;  // none: the configured OpenRouter address
  std::chrono::milliseconds time_limit = kTopicTitleTimeLimit;
};

// One chat to name, filled by the turn loop.
struct TopicTitleSpawnRequest {
  std::filesystem::path brain_db_path;  // the workspace's history store
  std::string thread_id;
  std::string user_text;
  std::string provisional_title;  // the user's text with its white space collapsed
  std::string api_key;
  std::string model;
  std::optional<std::string> window_label;
  std::optional<std::string> endpoint;
};

// Starts the naming task when the user text, the key and the model are each non-blank, and
// returns at once; true when a task was started.
bool spawn_topic_title(const TopicTitleHost& host, TopicTitleSpawnRequest request);

// The naming itself: ends when the title is no longer provisional or a placeholder; otherwise asks
// the model for a title of at most three words under the time limit, stores it (the provisional
// title when none came) and tells the window.
runtime::Task<void> run_topic_title_task(TopicTitleHost host, TopicTitleSpawnRequest request);

// {action: "thread_meta_updated", thread} to the window of that label; nothing for a blank label
// or a window that is not open.
void emit_thread_meta_updated(ports::EventSink& events, const ports::WindowDirectory& windows,
                              const std::optional<std::string>& window_label, const Json& thread);

}  // namespace quorvex::turn
