#pragma once
// Routing of host-turn requests between turns and windows: the pending
// requests awaiting a window's reply, the windows that are ready, and which
// window a job or a chat thread talks to.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/named_mutex.h"

namespace quorvex::turn {

inline constexpr const char* kHostTurnPendingLockPoisoned = "Host turn pending lock poisoned.";

// A request a turn raised and waits on (the reply channel comes with the turn loop).
struct PendingHostTurnRequest {
  std::string thread_id;
  std::string turn_id;
};

struct HostTurnDispatchInner {
  NamedMutex<std::map<std::string, PendingHostTurnRequest>> pending{kHostTurnPendingLockPoisoned};
  NamedMutex<std::map<std::string, std::string>> ready{"host turn ready lock"};        // label -> root
  NamedMutex<std::map<std::string, std::string>> job_windows{"host turn job window lock"};  // job -> label
  NamedMutex<std::map<std::string, std::string>> thread_windows{"host turn thread window lock"};  // thread -> label
};

// A handle over shared inner state; copies share it.
class HostTurnDispatch {
 public:
  explicit HostTurnDispatch(std::shared_ptr<HostTurnDispatchInner> inner) : inner_(std::move(inner)) {}
  HostTurnDispatchInner& inner() const { return *inner_; }

 private:
  std::shared_ptr<HostTurnDispatchInner> inner_;
};

// Host-turn requests of the thread go to the window from now on. Blank texts
// (after trimming) and a poisoned map change nothing.
void bind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view label);

// The inner state with its four maps empty.
std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch();

}  // namespace quorvex::turn
