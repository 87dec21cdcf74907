#pragma once
// Whether a Lite job got under way, for a start that answers only then (the command line's
// `handle`): settled once, when the intent call has minted the job's stop, or with the reason when
// the job ended or paused before it did. The job's task settles it; the start awaits it.

#include <mutex>
#include <optional>
#include <string>

#include "runtime/cancellation.h"

namespace quorvex::orchestrator::lite {

class LiteStartWatch {
 public:
  // The first call wins: a job under way (no failure), or the reason it is not.
  void settle(std::optional<std::string> failure) {
    {
      std::lock_guard lock(mutex_);
      if (settled_) return;
      settled_ = true;
      failure_ = std::move(failure);
    }
    done_.cancel();
  }
  std::optional<std::string> failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  // Cancelled once settled.
  const runtime::CancellationToken& settled() const { return done_; }

 private:
  mutable std::mutex mutex_;
  bool settled_ = false;
  std::optional<std::string> failure_;
  runtime::CancellationToken done_;
};

}  // namespace quorvex::orchestrator::lite
