#pragma once
// Group commit of the chat lanes' file: changes are noted as they are made in memory, one write
// at a time carries the newest state, and whoever waits is told the outcome of the write that
// carried the changes noted before it asked.
//
//   queue.note_change();                          // after the change is in memory
//   queue.when_saved([](Status saved) { ... });   // the outcome of the write that carries it
//
// While a write runs, further changes only count up; when it ends, one more write (with a
// snapshot taken then) carries all of them. So N changes made while writes are under way cost
// a handful of writes, not N. Each write replaces the whole file atomically, and the last one
// always starts after the last change, so the newest state lands. A failed write changes
// nothing in memory; the next change or the next waiter starts another attempt, which carries
// everything that is not saved yet.
//
// Writes run through the job runner (the application's blocking pool); without one they run on
// the thread that asks for them.

#include <cstdint>
#include <functional>
#include <memory>

#include "support/result.h"

namespace quorvex::lanes {

class LaneSaveQueue {
 public:
  using Writer = std::function<Status()>;                        // snapshots the state, writes it whole
  using JobRunner = std::function<void(std::function<void()>)>;  // runs a job on a thread that may block
  using Done = std::function<void(Status)>;

  explicit LaneSaveQueue(Writer writer);
  // Finishes what was asked for: a running write is waited for, a write that was handed to the
  // runner but has not started (a runner that was shut down) is done here.
  ~LaneSaveQueue();
  LaneSaveQueue(const LaneSaveQueue&) = delete;
  LaneSaveQueue& operator=(const LaneSaveQueue&) = delete;

  // An empty runner makes writes run on the asking thread.
  void set_job_runner(JobRunner runner);

  // Counts one change (already made in memory) and starts a write when none is running.
  void note_change();

  // Calls `done` with the outcome of the write that carries every change noted so far: at once
  // (on this thread) when they are all saved, else on the thread that finishes that write.
  void when_saved(Done done);
  // The same, waiting on this thread (not the GTK thread, not a runtime worker).
  Status wait_saved();

  // Changes noted so far and the last change a successful write carried.
  struct Counts {
    std::uint64_t changes = 0;
    std::uint64_t saved_through = 0;
    std::uint64_t writes = 0;  // writes attempted
  };
  Counts counts() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace quorvex::lanes
