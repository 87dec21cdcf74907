#pragma once
// The page's scripting object, window.__QUORVEX__, as a script run once per
// page at document start, before the page's own scripts:
//
//   window.__QUORVEX__ = {
//     metadata: { currentWindow: { label }, currentWebview: { label } },
//     core:   { invoke(cmd, args = {}) -> Promise },
//     event:  { listen(event, handler, { scope: 'window' | 'global' } = {}) -> Promise<unlisten>,
//               once(...), emit(event, payload), emitTo(label, event, payload) },
//     window: { label },
//   };
//
// It posts calls through window.__QUORVEX_TRANSPORT__.post(text), which the
// backend defines in its own prelude, and takes answers and events through
// window.__QUORVEX_IPC__ (see bridge_protocol.h).

#include <string>
#include <string_view>

namespace quorvex::shell::bridge {

// The bridge script for the page of the window `label`.
std::string bridge_script(std::string_view window_label);

}  // namespace quorvex::shell::bridge
