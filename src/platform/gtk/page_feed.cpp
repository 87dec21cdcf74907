#include "platform/gtk/page_feed.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvex::platform::gtk {

struct PageFeed::State {
  std::deque<FeedRecord> records;
  std::size_t front_read = 0;  // bytes of the first record already read
  bool ended = false;
  bool abandoned = false;

  // The read WebKit waits on, when it asked while nothing was queued.
  GTask* waiting = nullptr;
  void* buffer = nullptr;
  gsize size = 0;
  GCancellable* cancellable = nullptr;
  gulong cancel_handler = 0;
  guint wake_source = 0;  // an idle that answers the waiting read
};

namespace {

using StatePtr = std::shared_ptr<PageFeed::State>;

// Copies queued bytes into the reader's buffer, as many as fit, across records.
gsize take(PageFeed::State& state, void* buffer, gsize size) {
  gsize copied = 0;
  auto* out = static_cast<char*>(buffer);
  while (copied < size && !state.records.empty()) {
    const std::string& text = state.records.front().text;
    const gsize count = std::min<gsize>(size - copied, text.size() - state.front_read);
    std::memcpy(out + copied, text.data() + state.front_read, count);
    copied += count;
    state.front_read += count;
    if (state.front_read == text.size()) {
      state.records.pop_front();
      state.front_read = 0;
    }
  }
  return copied;
}

void stop_watching_cancel(PageFeed::State& state) {
  if (state.cancellable == nullptr) return;
  if (state.cancel_handler != 0) g_cancellable_disconnect(state.cancellable, state.cancel_handler);
  g_object_unref(state.cancellable);
  state.cancellable = nullptr;
  state.cancel_handler = 0;
}

// Answers the waiting read with what is queued, the end of the body, or the cancellation.
void answer_waiting(PageFeed::State& state) {
  if (state.waiting == nullptr) return;
  const bool cancelled = state.cancellable != nullptr && g_cancellable_is_cancelled(state.cancellable);
  if (!cancelled && state.records.empty() && !state.ended) return;
  GTask* task = state.waiting;
  state.waiting = nullptr;
  stop_watching_cancel(state);
  if (cancelled) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the page's feed was cancelled");
  } else {
    g_task_return_int(task, static_cast<gssize>(take(state, state.buffer, state.size)));
  }
  g_object_unref(task);
}

void delete_weak_state(gpointer data) { delete static_cast<std::weak_ptr<PageFeed::State>*>(data); }

gboolean wake(gpointer data) {
  if (StatePtr state = static_cast<std::weak_ptr<PageFeed::State>*>(data)->lock()) {
    state->wake_source = 0;
    answer_waiting(*state);
  }
  return G_SOURCE_REMOVE;
}

// The waiting read is answered from the loop, not from inside the call that fed it: WebKit's
// read callback asks for the next read at once, and records pushed meanwhile go out together.
void schedule_wake(const StatePtr& state) {
  if (state->waiting == nullptr || state->wake_source != 0) return;
  state->wake_source =
      g_idle_add_full(G_PRIORITY_DEFAULT, wake, new std::weak_ptr<PageFeed::State>(state), delete_weak_state);
}

void on_cancelled(GCancellable*, gpointer data) {
  // Called inside g_cancellable_cancel (or at once when the read began cancelled): the handler
  // may not be disconnected here, so the waiting read is answered from the loop.
  if (StatePtr state = static_cast<std::weak_ptr<PageFeed::State>*>(data)->lock()) {
    state->abandoned = true;
    schedule_wake(state);
  }
}

// ---- the GInputStream ----

struct QuorvexPageFeedStream {
  GInputStream parent;
  StatePtr* state;
};

struct QuorvexPageFeedStreamClass {
  GInputStreamClass parent_class;
};

GType quorvex_page_feed_stream_get_type();

G_DEFINE_TYPE(QuorvexPageFeedStream, quorvex_page_feed_stream, G_TYPE_INPUT_STREAM)

StatePtr& state_of(gpointer stream) { return *reinterpret_cast<QuorvexPageFeedStream*>(stream)->state; }

gssize read_now(GInputStream* stream, void* buffer, gsize size, GCancellable*, GError** error) {
  PageFeed::State& state = *state_of(stream);
  if (!state.records.empty()) return static_cast<gssize>(take(state, buffer, size));
  if (state.ended || state.abandoned) return 0;
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "the page's feed has nothing queued");
  return -1;
}

void read_async(GInputStream* stream, void* buffer, gsize size, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer data) {
  const StatePtr& state = state_of(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  if (!state->records.empty() || state->ended || state->abandoned) {
    g_task_return_int(task, static_cast<gssize>(take(*state, buffer, size)));
    g_object_unref(task);
    return;
  }
  state->waiting = task;
  state->buffer = buffer;
  state->size = size;
  if (cancellable != nullptr) {
    state->cancellable = G_CANCELLABLE(g_object_ref(cancellable));
    state->cancel_handler = g_cancellable_connect(cancellable, G_CALLBACK(on_cancelled),
                                                  new std::weak_ptr<PageFeed::State>(state), delete_weak_state);
  }
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_now(GInputStream* stream, GCancellable*, GError**) {
  state_of(stream)->abandoned = true;
  return TRUE;
}

// Closed on the main thread too: GIO's default would close on a worker thread.
void close_async(GInputStream* stream, int, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  close_now(stream, cancellable, nullptr);
  g_task_return_boolean(task, TRUE);
  g_object_unref(task);
}

gboolean close_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize(GObject* object) {
  StatePtr* state = reinterpret_cast<QuorvexPageFeedStream*>(object)->state;
  (*state)->abandoned = true;
  if ((*state)->wake_source != 0) {
    g_source_remove((*state)->wake_source);
    (*state)->wake_source = 0;
  }
  delete state;
  G_OBJECT_CLASS(quorvex_page_feed_stream_parent_class)->finalize(object);
}

void quorvex_page_feed_stream_class_init(QuorvexPageFeedStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = read_now;
  stream->read_async = read_async;
  stream->read_finish = read_finish;
  stream->close_fn = close_now;
  stream->close_async = close_async;
  stream->close_finish = close_finish;
}

void quorvex_page_feed_stream_init(QuorvexPageFeedStream* stream) { stream->state = nullptr; }

}  // namespace

PageFeed::PageFeed() : state_(std::make_shared<State>()) {}

PageFeed::~PageFeed() { end(); }

GInputStream* PageFeed::stream() {
  auto* stream = static_cast<QuorvexPageFeedStream*>(g_object_new(quorvex_page_feed_stream_get_type(), nullptr));
  stream->state = new StatePtr(state_);
  return G_INPUT_STREAM(stream);
}

void PageFeed::push(FeedRecord record) {
  if (state_->ended || state_->abandoned) return;
  state_->records.push_back(std::move(record));
  schedule_wake(state_);
}

void PageFeed::end() {
  if (state_->ended) return;
  state_->ended = true;
  schedule_wake(state_);
}

bool PageFeed::abandoned() const { return state_->abandoned; }

std::deque<FeedRecord> PageFeed::take_unread() {
  std::deque<FeedRecord> unread = std::move(state_->records);
  state_->records.clear();
  state_->front_read = 0;
  return unread;
}

}  // namespace quorvex::platform::gtk
