#include "shell/responder.h"

#include <mutex>
#include <utility>

#include "support/fatal.h"

namespace quorvex::shell {

// Copies of a responder share one slot, so "exactly once" holds for the call,
// whichever copy answers.
struct Responder::Slot {
  std::mutex mutex;
  Sink sink;
  bool consumed = false;
};

Responder::Responder(Sink sink) : slot_(std::make_shared<Slot>()) { slot_->sink = std::move(sink); }

void Responder::answer(Answer answer) {
  if (!slot_) fatal("resolver consumed");
  Sink sink;
  {
    std::lock_guard<std::mutex> lock(slot_->mutex);
    if (slot_->consumed) fatal("resolver consumed");
    slot_->consumed = true;
    sink = std::move(slot_->sink);
    slot_->sink = nullptr;
  }
  // The sink runs outside the lock: it may take its own locks or hop threads.
  if (sink) sink(std::move(answer));
}

void Responder::resolve_json_text(std::string json_text) { answer(Answer{true, std::move(json_text)}); }

void Responder::reject(const Json& error) {
  auto text = to_json_text(error);
  if (text.ok()) {
    answer(Answer{false, std::move(text).value()});
    return;
  }
  // The error value itself cannot be written: the writer's message takes its place.
  reject_message(text.error());
}

void Responder::reject_message(std::string_view message) {
  auto text = to_json_text(Json(std::string(message)));
  if (text.ok()) {
    answer(Answer{false, std::move(text).value()});
    return;
  }
  // A message that is not valid UTF-8: keep what can be shown rather than lose the answer.
  answer(Answer{false, Json(std::string(message)).dump(-1, ' ', false, Json::error_handler_t::replace)});
}

bool Responder::answered() const {
  if (!slot_) return false;
  std::lock_guard<std::mutex> lock(slot_->mutex);
  return slot_->consumed;
}

}  // namespace quorvex::shell
