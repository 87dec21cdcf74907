#include "http/transfer_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/easy_transfer.h"
#include "http/transfer_journal.h"
#include "support/diag.h"
#include "support/heap.h"

namespace quorvex::http {
namespace detail {
namespace {

struct MultiDeleter {
  const CurlLibrary* curl = nullptr;
  void operator()(CURLM* multi) const { curl->multi_cleanup(multi); }
};

}  // namespace

static HttpOutcome failed(HttpFailureKind kind, std::string text) {
  HttpOutcome outcome;
  outcome.failure = HttpFailure{kind, std::move(text)};
  return outcome;
}

// Everything below `mutex` is shared with the threads that start, resume and
// cancel exchanges; the rest belongs to the loop's thread, the one running at
// the time (a thread that ends hands it to the next through `mutex`).
class TransferLoopCore : public std::enable_shared_from_this<TransferLoopCore> {
 public:
  struct Entry {
    std::uint64_t id = 0;
    std::unique_ptr<EasyTransfer> easy;
    TransferDone done;
    runtime::CancelRegistration cancel_registration;
    bool added = false;  // to the multi handle
    std::optional<Clock::time_point> not_before;  // a delayed start: added to the multi handle then
  };

  explicit TransferLoopCore(TransferLoopOptions options)
      : user_agent_(default_user_agent()), joiner_(std::move(options.joiner)), idle_end_(options.idle_end) {}
  ~TransferLoopCore() {
    for (int fd : wake_pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  // The multi handle waits for the first exchange, on the loop's thread: libcurl is opened with the
  // first exchange's easy handle, and on this libcurl building a multi handle makes OpenSSL's start
  // (its configuration and providers), which a window that never makes an exchange need not pay for.
  // The thread too waits for the first exchange (start()).
  bool open() {
    if (pipe(wake_pipe_) != 0) return false;
    for (int fd : wake_pipe_) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
  }

  void stop() {
    // Held through the joins, so a second stop() (or a joiner's job) returns only once every thread
    // of the loop has been joined.
    std::lock_guard<std::mutex> join_lock(join_mutex_);
    std::thread running;
    std::vector<std::thread> ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      running = std::move(thread_);
      ended.swap(ended_);
    }
    wake();
    for (std::thread& thread : ended) thread.join();
    if (running.joinable()) {
      if (running.get_id() == std::this_thread::get_id()) {
        running.detach();  // called from a callback: the loop ends after it returns
      } else {
        running.join();
      }
    }
  }

  std::uint64_t threads_started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_started_;
  }

  std::string journal() const { return journal_.text(); }

  // The exchange's id, or 0 when it ended at once (its done callback has run).
  std::uint64_t start(HttpRequest request, BatchedBodySink body, TransferDone done,
                      std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    auto entry = std::make_unique<Entry>();
    entry->done = std::move(done);
    if (delay.count() > 0) entry->not_before = Clock::now() + delay;
    std::optional<runtime::CancellationToken> cancel = request.cancel;
    const std::uint64_t id = ++last_id_;
    entry->id = id;
    entry->easy = std::make_unique<EasyTransfer>(std::move(request), std::move(body), &batches_);
    entry->easy->set_journal(&journal_, id);
    if (auto refused = entry->easy->prepare(user_agent_)) {
      entry->done(failed(refused->kind, std::move(refused->text)));
      return 0;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {
      lock.unlock();
      entry->done(failed(HttpFailureKind::cancelled, "the request was cancelled"));
      return 0;
    }
    journal_.note(TransferJournal::Step::queued, id, delay.count());
    incoming_.push_back(std::move(entry));
    if (!run_thread()) {
      std::unique_ptr<Entry> refused = std::move(incoming_.back());
      incoming_.pop_back();
      lock.unlock();
      refused->done(failed(HttpFailureKind::other, "could not start an HTTP transfer"));
      return 0;
    }
    lock.unlock();
    if (cancel) {
      // Registered once the entry is queued, so a token that has already
      // fired (its callback then runs here) finds it. The registration goes
      // to the loop's thread like any command; the entry may have ended by then.
      std::weak_ptr<TransferLoopCore> weak = weak_from_this();
      auto registration = std::make_shared<runtime::CancelRegistration>(cancel->on_cancel([weak, id] {
        if (auto core = weak.lock()) core->post(Command{Command::Kind::cancel, id, nullptr});
      }));
      post(Command{Command::Kind::attach, id, std::move(registration)});
    } else {
      wake();
    }
    return id;
  }

  struct Command {
    enum class Kind { resume, cancel, attach };
    Kind kind = Kind::resume;
    std::uint64_t id = 0;
    std::shared_ptr<runtime::CancelRegistration> registration;  // attach
  };

  // A command while no thread runs is for an exchange that has ended (a queued or running one keeps
  // the thread), so it is dropped.
  void post(Command command) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!thread_running_) {
        lock.unlock();
        // A dropped attach's registration ends here, outside the lock: its token's callback posts.
        command.registration.reset();
        return;
      }
      commands_.push_back(std::move(command));
    }
    wake();
  }

 private:
  // Under `mutex_`: a thread for the entry or command just queued, started when none runs (one that
  // is deciding to end takes the lock first and then sees it). False when no thread can be made.
  bool run_thread() {
    if (thread_running_) return true;
    try {
      thread_ = std::thread([self = shared_from_this()] {
        self->run();
        // Its allocations were cut from its arena: the arena's free top goes back before it ends.
        release_thread_arena_top();
      });
    } catch (const std::system_error&) {
      diag::line(diag::kDesktop, "transfer loop: could not start its thread");
      return false;
    }
    thread_running_ = true;
    ++threads_started_;
    journal_.note(TransferJournal::Step::thread_started);
    return true;
  }

  // The loop's thread, with nothing to drive: ends it unless an exchange or a command has come
  // meanwhile or the loop is stopping (then the loop runs on). An ended thread goes to the joiner,
  // which joins it and gives the free heap back; without a joiner this thread joins the one that
  // ended before it, and stop() the last.
  bool end_thread_if_idle() {
    std::vector<std::thread> earlier;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || !incoming_.empty() || !commands_.empty()) return false;
      thread_running_ = false;
      journal_.note(TransferJournal::Step::thread_ended);
      if (!joiner_) earlier.swap(ended_);
      ended_.push_back(std::move(thread_));
      if (joiner_) {
        // Posted under the lock, before a stop() can take the handle; a job the pool never runs (it
        // has stopped) leaves the handle to stop().
        boost::asio::post(*joiner_, [weak = weak_from_this()] {
          if (auto core = weak.lock()) core->join_ended();
        });
      }
    }
    for (std::thread& thread : earlier) thread.join();
    return true;
  }

  // On the joiner: joins the threads that have ended, then gives the free heap back (each ended
  // thread's cache of freed blocks went back to its arena as it ended).
  void join_ended() {
    {
      std::lock_guard<std::mutex> join_lock(join_mutex_);
      std::vector<std::thread> ended;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ended.swap(ended_);
      }
      if (ended.empty()) return;
      for (std::thread& thread : ended) thread.join();
    }
    release_free_heap();
  }

  void wake() {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    // Noted before the write: a wake noted after the loop's poll began that no wake of the poll
    // follows is one the poll never saw (noted after the write, a writer held up between the two
    // would note a wake the loop had already taken).
    journal_.note(TransferJournal::Step::wake);
    [[maybe_unused]] const ssize_t written = write(wake_pipe_[1], &byte, 1);
  }

  void drain_wake_pipe() {
    char buffer[256];
    while (read(wake_pipe_[0], buffer, sizeof buffer) > 0) {
    }
  }

  static int on_socket(CURL*, curl_socket_t socket, int what, void* user, void*) {
    auto* core = static_cast<TransferLoopCore*>(user);
    core->journal_.note(TransferJournal::Step::socket, 0, static_cast<long long>(socket) * 8 + what);
    if (what == CURL_POLL_REMOVE) {
      core->sockets_.erase(socket);
    } else {
      short events = 0;
      if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
      if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
      core->sockets_[socket] = events;
    }
    core->sockets_changed_ = true;
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* user) {
    auto* core = static_cast<TransferLoopCore*>(user);
    core->journal_.note(TransferJournal::Step::timer, 0, timeout_ms);
    if (timeout_ms < 0) {
      core->curl_deadline_.reset();
    } else {
      core->curl_deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
  }

  void run() {
    ::pthread_setname_np(::pthread_self(), "http-loop");
    std::vector<pollfd> fds;
    sockets_changed_ = true;  // the sockets libcurl asked for under an earlier thread
    std::optional<Clock::time_point> idle_since;
    for (;;) {
      if (!take_commands()) break;
      const auto now = Clock::now();
      admit_due(now);
      expire_timed_out(now);
      finish_completed();

      // Nothing to drive: the thread ends once its idle while has passed.
      std::optional<Clock::time_point> deadline = curl_deadline_;
      if (running_.empty()) {
        const auto idle_now = Clock::now();
        if (!idle_since) idle_since = idle_now;
        if (idle_now - *idle_since >= idle_end_) {
          if (end_thread_if_idle()) return;
          idle_since.reset();
          continue;
        }
        deadline = deadline ? std::min(*deadline, *idle_since + idle_end_) : *idle_since + idle_end_;
      } else {
        idle_since.reset();
      }
      for (const auto& [id, entry] : running_) {
        std::optional<Clock::time_point> next = entry->added ? entry->easy->next_deadline() : entry->not_before;
        if (next) deadline = deadline ? std::min(*deadline, *next) : *next;
      }
      int wait_ms = -1;
      if (deadline) {
        wait_ms = static_cast<int>(std::clamp<long long>(
            std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count(), 0, 60'000));
      }
      if (sockets_changed_) {
        fds.clear();
        fds.push_back(pollfd{wake_pipe_[0], POLLIN, 0});
        for (const auto& [socket, events] : sockets_) fds.push_back(pollfd{socket, events, 0});
        sockets_changed_ = false;
      } else if (fds.empty()) {
        fds.push_back(pollfd{wake_pipe_[0], POLLIN, 0});
      }
      for (auto& fd : fds) fd.revents = 0;
      journal_.note(TransferJournal::Step::poll_wait, fds.size(), wait_ms);
      const int ready = poll(fds.data(), fds.size(), wait_ms);
      journal_.note(TransferJournal::Step::poll_woke, ready > 0 && fds[0].revents != 0 ? 1 : 0, ready);
      if (ready < 0 && errno != EINTR) {
        diag::line(diag::kDesktop, "transfer loop: poll failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (ready > 0) {
        if (fds[0].revents != 0) drain_wake_pipe();
        int running = 0;
        for (std::size_t i = 1; i < fds.size(); ++i) {
          const short revents = fds[i].revents;
          if (revents == 0) continue;
          int action = 0;
          if (revents & (POLLIN | POLLHUP)) action |= CURL_CSELECT_IN;
          if (revents & POLLOUT) action |= CURL_CSELECT_OUT;
          if (revents & (POLLERR | POLLNVAL)) action |= CURL_CSELECT_ERR;
          journal_.note(TransferJournal::Step::socket_action, 0, static_cast<long long>(fds[i].fd) * 8 + action);
          api_->multi_socket_action(multi_.get(), fds[i].fd, action, &running);
        }
        end_batches();
      }
      if (curl_deadline_ && Clock::now() >= *curl_deadline_) {
        curl_deadline_.reset();
        journal_.note(TransferJournal::Step::timer_fired);
        int running = 0;
        api_->multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
        end_batches();
      }
      finish_completed();
    }
    shut_down();
  }

  // Takes new exchanges and commands; false once the loop is to stop.
  bool take_commands() {
    std::vector<std::unique_ptr<Entry>> incoming;
    std::vector<Command> commands;
    bool stopping = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming.swap(incoming_);
      commands.swap(commands_);
      stopping = stopping_;
    }
    const auto now = Clock::now();
    for (auto& entry : incoming) {
      if (entry->not_before && *entry->not_before > now) {
        running_.emplace(entry->id, std::move(entry));  // waits for its start
        continue;
      }
      entry->not_before.reset();
      journal_.note(TransferJournal::Step::taken, entry->id);
      if (!add(*entry, now)) {
        TransferDone done = std::move(entry->done);
        done(failed(HttpFailureKind::other, "could not start an HTTP transfer"));
        continue;
      }
      running_.emplace(entry->id, std::move(entry));
    }
    for (auto& command : commands) {
      auto found = running_.find(command.id);
      if (found == running_.end()) continue;  // ended already
      Entry& entry = *found->second;
      switch (command.kind) {
        case Command::Kind::attach:
          entry.cancel_registration = std::move(*command.registration);
          break;
        case Command::Kind::cancel:
          entry.easy->mark_cancelled();
          finish(found, CURLE_ABORTED_BY_CALLBACK);
          break;
        case Command::Kind::resume:
          if (entry.added && entry.easy->paused()) {
            entry.easy->resume(now);
            // libcurl may hand the held piece over (and end the exchange) inside this call.
            api_->easy_pause(entry.easy->handle(), CURLPAUSE_CONT);
            end_batches();  // before a later command may end the exchange
          }
          break;
      }
    }
    return !stopping;
  }

  // The loop's thread only: the multi handle, built for the first exchange by the libcurl its easy
  // handle was made by.
  CURLM* multi(const CurlLibrary& curl) {
    if (multi_) return multi_.get();
    api_ = &curl;
    multi_ = std::unique_ptr<CURLM, MultiDeleter>(curl.multi_init(), MultiDeleter{&curl});
    if (!multi_) return nullptr;
    curl.multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, on_socket);
    curl.multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
    curl.multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, on_timer);
    curl.multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
    return multi_.get();
  }

  // Hands the exchange to libcurl; false when it refuses it.
  bool add(Entry& entry, Clock::time_point now) {
    entry.easy->mark_started(now);
    if (multi(entry.easy->curl()) == nullptr) return false;
    const CURLMcode code = api_->multi_add_handle(multi_.get(), entry.easy->handle());
    journal_.note(TransferJournal::Step::added, entry.id, code);
    if (code != CURLM_OK) return false;
    entry.added = true;
    return true;
  }

  // Starts the delayed exchanges whose time has come.
  void admit_due(Clock::time_point now) {
    for (auto it = running_.begin(); it != running_.end();) {
      auto current = it++;
      Entry& entry = *current->second;
      if (entry.added || !entry.not_before || *entry.not_before > now) continue;
      entry.not_before.reset();
      if (!add(entry, now)) {
        std::unique_ptr<Entry> refused = std::move(current->second);
        running_.erase(current);
        refused->cancel_registration.reset();
        refused->done(failed(HttpFailureKind::other, "could not start an HTTP transfer"));
      }
    }
  }

  void expire_timed_out(Clock::time_point now) {
    for (auto it = running_.begin(); it != running_.end();) {
      auto current = it++;
      if (current->second->added && current->second->easy->timed_out(now)) finish(current, CURLE_OPERATION_TIMEDOUT);
    }
  }

  // Tells each exchange whose sink took pieces in the libcurl calls just made that they are all
  // it handed over at one go. Called after every such call, before any exchange can end.
  void end_batches() {
    for (std::size_t i = 0; i < batches_.size(); ++i) batches_[i]->end_batch();
    batches_.clear();
  }

  void finish_completed() {
    if (!multi_) return;
    int left = 0;
    while (CURLMsg* message = api_->multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      EasyTransfer* easy = nullptr;
      api_->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &easy);
      const CURLcode code = message->data.result;
      for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->second->easy.get() == easy) {
          finish(it, code);
          break;
        }
      }
    }
  }

  void finish(std::unordered_map<std::uint64_t, std::unique_ptr<Entry>>::iterator it, CURLcode code) {
    std::unique_ptr<Entry> entry = std::move(it->second);
    running_.erase(it);
    if (entry->added) api_->multi_remove_handle(multi_.get(), entry->easy->handle());
    entry->cancel_registration.reset();
    HttpOutcome outcome = entry->easy->outcome(code);
    journal_.note(TransferJournal::Step::done, entry->id, code);
    entry->done(std::move(outcome));
    journal_.note(TransferJournal::Step::done_returned, entry->id);
  }

  void shut_down() {
    std::vector<std::unique_ptr<Entry>> incoming;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming.swap(incoming_);
      commands_.clear();
    }
    for (auto& entry : incoming) entry->done(failed(HttpFailureKind::cancelled, "the request was cancelled"));
    while (!running_.empty()) {
      running_.begin()->second->easy->mark_cancelled();
      finish(running_.begin(), CURLE_ABORTED_BY_CALLBACK);
    }
  }

  std::string user_agent_;
  const CurlLibrary* api_ = nullptr;  // set with multi_
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  int wake_pipe_[2] = {-1, -1};
  const std::optional<runtime::SerialExecutor> joiner_;
  const std::chrono::milliseconds idle_end_;
  std::mutex join_mutex_;
  TransferJournal journal_;

  mutable std::mutex mutex_;
  bool stopping_ = false;
  bool thread_running_ = false;     // a thread runs the loop (it may be deciding to end)
  std::thread thread_;              // that thread; moved to `ended_` as it ends
  std::vector<std::thread> ended_;  // ended threads not joined yet
  std::uint64_t threads_started_ = 0;
  std::atomic<std::uint64_t> last_id_{0};
  std::vector<std::unique_ptr<Entry>> incoming_;
  std::vector<Command> commands_;

  // The loop's thread only.
  std::unordered_map<std::uint64_t, std::unique_ptr<Entry>> running_;
  std::unordered_map<curl_socket_t, short> sockets_;
  bool sockets_changed_ = true;
  std::optional<Clock::time_point> curl_deadline_;
  std::vector<EasyTransfer*> batches_;  // the exchanges whose sinks took pieces since the last end_batches()
};

}  // namespace detail

void LoopTransfer::resume() const {
  if (auto core = core_.lock())
    core->post(
        detail::TransferLoopCore::Command{detail::TransferLoopCore::Command::Kind::resume, id_, nullptr});
}

LoopTransfer LoopClient::start(HttpRequest request, StreamBodySink body, TransferDone done) const {
  return start_after(std::chrono::milliseconds(0), std::move(request), std::move(body), std::move(done));
}

LoopTransfer LoopClient::start_batched(HttpRequest request, BatchedBodySink body, TransferDone done) const {
  auto core = core_.lock();
  if (!core) {
    done(detail::failed(HttpFailureKind::other, "no HTTP transfer loop runs for this request"));
    return {};
  }
  const std::uint64_t id = core->start(std::move(request), std::move(body), std::move(done));
  return LoopTransfer(core, id);
}

LoopTransfer LoopClient::start_after(std::chrono::milliseconds delay, HttpRequest request, StreamBodySink body,
                                     TransferDone done) const {
  auto core = core_.lock();
  if (!core) {
    done(detail::failed(HttpFailureKind::other, "no HTTP transfer loop runs for this request"));
    return {};
  }
  const std::uint64_t id =
      core->start(std::move(request), BatchedBodySink{std::move(body), {}}, std::move(done), delay);
  return LoopTransfer(core, id);
}

TransferLoop::TransferLoop() : TransferLoop(TransferLoopOptions{}) {}

TransferLoop::TransferLoop(TransferLoopOptions options)
    : core_(std::make_shared<detail::TransferLoopCore>(std::move(options))) {
  if (!core_->open()) {
    diag::line(diag::kDesktop, "transfer loop: could not start");
    core_->stop();
  }
}

TransferLoop::~TransferLoop() { stop(); }

LoopClient TransferLoop::client() const { return LoopClient(core_); }

void TransferLoop::stop() { core_->stop(); }

std::uint64_t TransferLoop::threads_started() const { return core_->threads_started(); }

std::string TransferLoop::journal() const { return core_->journal(); }

}  // namespace quorvex::http
