#include "platform/gtk/main_thread_queue.h"

#include <exception>
#include <string>
#include <utility>

#include <glib.h>

#include "support/diag.h"

namespace quorvex::platform::gtk {
namespace {

void run_guarded(std::function<void()>& work) {
  // An exception must not unwind through GLib's C frames.
  try {
    work();
  } catch (const std::exception& e) {
    diag::line(diag::kDesktop, std::string("main-thread work failed: ") + e.what());
  } catch (...) {
    diag::line(diag::kDesktop, "main-thread work failed");
  }
}

}  // namespace

MainThreadQueue::~MainThreadQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    dropped.swap(items_);
  }
}

bool MainThreadQueue::post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  items_.push_back(std::move(work));
  if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::on_idle, this, nullptr);
  return true;
}

int MainThreadQueue::on_idle(void* self) {
  static_cast<MainThreadQueue*>(self)->run_batch();
  return G_SOURCE_REMOVE;
}

void MainThreadQueue::run_batch() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = 0;
    batch.swap(items_);
  }
  // Work may post more work (or spin a nested loop, as a modal dialog does);
  // that lands in a fresh batch with its own idle source.
  for (auto& work : batch) run_guarded(work);
}

void MainThreadQueue::close_and_run_rest() {
  // Nothing can be queued once closed, so one batch is all that is left.
  std::deque<std::function<void()>> rest;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    rest.swap(items_);
  }
  for (auto& work : rest) run_guarded(work);
}

void MainThreadQueue::close_and_discard() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    dropped.swap(items_);
  }
  // Dropped outside the lock: destroying an item may wake a waiting thread.
}

bool MainThreadQueue::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

}  // namespace quorvex::platform::gtk
