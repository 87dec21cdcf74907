#pragma once
// The page's scripting object, window.__QUORVEX__, as a script run once per
// page at document start, before the page's own scripts:
//
//   window.__QUORVEX__ = {
//     metadata: { currentWindow: { label }, currentWebview: { label },
//                 remoteControl: { brokerUrl, registryUrl, pageUrl },
//                 analyticsUrl },
//     core:   { invoke(cmd, args = {}) -> Promise },
//     event:  { listen(event, handler, { scope: 'window' | 'global' } = {}) -> Promise<unlisten>,
//               once(...), emit(event, payload), emitTo(label, event, payload) },
//     window: { label },
//   };
//
// It posts calls through window.__QUORVEX_TRANSPORT__.post(text), which the
// backend defines in its own prelude, and takes answers and events through
// window.__QUORVEX_IPC__ (see bridge_protocol.h).

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::shell::bridge {

// The Remote Control addresses the page shows and hands to the core; each is null on the page when
// the settings name none.
struct RemoteControlAddresses {
  std::optional<std::string> broker_url;    // the desktop's broker WebSocket (wss://host/v1/tunnel/cli)
  std::optional<std::string> registry_url;  // the device registry's base address
  std::optional<std::string> page_url;      // the phone page's address, shown as a QR code
};

// The bridge script for the page of the window `label`. `analytics_url` is the maker's analytics
// service the page reports its lifecycle events to (null on the page when unset: nothing is sent).
std::string bridge_script(std::string_view window_label, const RemoteControlAddresses& remote_control = {},
                          const std::optional<std::string>& analytics_url = std::nullopt);

}  // namespace quorvex::shell::bridge
