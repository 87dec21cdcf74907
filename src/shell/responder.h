#pragma once
// The answer-once channel of one command call.
//
// A call is answered exactly once, with a JSON text (success) or a JSON value
// (failure; for the program's commands always a JSON string holding the
// message). A second answer is a fatal internal error ("resolver consumed").
// Safe to use from any thread; the sink decides how the answer travels.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::shell {

struct Answer {
  bool ok = false;
  std::string json_text;  // success: the result as JSON text; failure: the error value as JSON text
};

class Responder {
 public:
  using Sink = std::function<void(Answer)>;

  Responder() = default;  // an empty responder; answering it is fatal
  explicit Responder(Sink sink);

  void resolve_json_text(std::string json_text);  // success with JSON text
  void reject(const Json& error);                 // failure carrying a JSON value
  void reject_message(std::string_view message);  // failure carrying a JSON string

  bool answered() const;
  // False for a default-constructed or moved-from responder (it has no channel).
  bool valid() const { return slot_ != nullptr; }

 private:
  void answer(Answer answer);
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

}  // namespace quorvex::shell
