#pragma once
// One command call from a page, as the shell hands it to its handlers.

#include <string>
#include <variant>
#include <vector>

#include "shell/permissions/call_context.h"
#include "shell/responder.h"
#include "support/json.h"

namespace quorvex::shell {

class App;

// Raw byte payloads exist in the bridge protocol; no command of the program
// accepts them.
using RawBytes = std::vector<unsigned char>;
using InvokeArgs = std::variant<Json, RawBytes>;

struct InvokeCall {
  std::string command;        // compared byte for byte
  InvokeArgs args = Json::object();
  std::string window_label;   // the calling window; never taken from the arguments
  // The calling document: the window's own page, or a frame or foreign page inside it.
  permissions::CallContext context = permissions::CallContext::Local;
  App* app = nullptr;         // the running application
  Responder responder;        // answers the call exactly once
};

// The program's invoke handler: returns true when it took the call (it then
// answers it), false when the name matched nothing (the call is untouched and
// the shell rejects it with "Command <name> not found").
using InvokeHandler = std::function<bool(InvokeCall& call)>;

}  // namespace quorvex::shell
