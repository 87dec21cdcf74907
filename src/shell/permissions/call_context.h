#pragma once
// Which kind of document a command call comes from.

namespace quorvex::shell::permissions {

enum class CallContext {
  Local,   // the top-level page of a window, loaded from the application's own origin
  Remote,  // anything else in a window: an embedded frame (an HTML preview), a page of another address
};

}  // namespace quorvex::shell::permissions
