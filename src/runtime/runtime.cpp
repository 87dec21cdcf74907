#include "runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/strand.hpp>

#include "support/diag.h"
#include "support/fatal.h"

namespace quorvex::runtime {
namespace {

// io_context and thread_pool keep shutdown() protected; the runtime needs it
// to destroy pending work while the contexts themselves stay alive for the
// objects that still refer to them.
class WorkerContext : public boost::asio::io_context {
 public:
  using boost::asio::io_context::io_context;
  using boost::asio::io_context::shutdown;
};

class BlockingPool : public boost::asio::thread_pool {
 public:
  using boost::asio::thread_pool::thread_pool;
  using boost::asio::thread_pool::shutdown;
};

std::size_t worker_count(std::size_t requested) {
  if (requested > 0) return requested;
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

std::size_t blocking_count(std::size_t requested) { return requested > 0 ? requested : 16; }

}  // namespace

struct Runtime::Impl {
  explicit Impl(const RuntimeOptions& options)
      : io(), work(boost::asio::make_work_guard(io)), pool(blocking_count(options.blocking_threads)) {
    const std::size_t count = worker_count(options.worker_threads);
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      workers.emplace_back([this] { run_worker(); });
    }
  }

  void run_worker() {
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        // A handler outside any task threw; keep the worker alive.
        diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
      } catch (...) {
        diag::line(diag::kDesktop, "task failed: unknown error");
      }
    }
  }

  WorkerContext io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  BlockingPool pool;
  std::vector<std::thread> workers;
  std::atomic<bool> stopped{false};
  std::mutex shutdown_mutex;
  bool joined = false;  // under shutdown_mutex
};

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(options)) {}

Runtime::~Runtime() {
  if (impl_->io.get_executor().running_in_this_thread() ||
      impl_->pool.get_executor().running_in_this_thread()) {
    fatal("the runtime was destroyed from one of its own threads");
  }
  shutdown();
}

Executor Runtime::executor() { return impl_->io.get_executor(); }

boost::asio::thread_pool& Runtime::blocking_pool() { return impl_->pool; }

std::optional<Executor> Runtime::task_executor() {
  if (impl_->stopped.load(std::memory_order_acquire)) return std::nullopt;
  return Executor(boost::asio::make_strand(impl_->io));
}

void Runtime::report_task_failure(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
  } catch (...) {
    diag::line(diag::kDesktop, "task failed: unknown error");
  }
}

void Runtime::spawn(std::function<Task<void>()> make_task) {
  auto strand = task_executor();
  if (!strand) return;
  // Posted first so the task never starts inside the caller, even when the
  // caller is itself a task on this runtime.
  boost::asio::post(*strand, [strand = *strand, make_task = std::move(make_task)]() mutable {
    boost::asio::co_spawn(strand, std::move(make_task), &Runtime::report_task_failure);
  });
}

void Runtime::shutdown() {
  impl_->stopped.store(true, std::memory_order_release);
  impl_->work.reset();
  impl_->io.stop();
  // A runtime thread cannot join itself: from inside a task or a blocking
  // call this only stops the runtime; the owner's later shutdown() (or the
  // destructor) joins the threads.
  if (impl_->io.get_executor().running_in_this_thread() ||
      impl_->pool.get_executor().running_in_this_thread()) {
    return;
  }
  std::lock_guard<std::mutex> lock(impl_->shutdown_mutex);
  if (impl_->joined) return;
  impl_->joined = true;
  for (auto& worker : impl_->workers) worker.join();
  impl_->workers.clear();
  // Running blocking calls finish; queued ones are dropped.
  impl_->pool.stop();
  impl_->pool.join();
  // Destroys every suspended task (and any handler posted to the stopped
  // context), while the contexts stay alive for objects that refer to them.
  impl_->pool.shutdown();
  impl_->io.shutdown();
}

}  // namespace quorvex::runtime
