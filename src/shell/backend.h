#pragma once
// The narrow interface between the shell and a windowing platform.
//
// Two implementations: the GTK 3 + WebKitGTK 4.1 backend (a real window per
// label, each with one web view showing the embedded page), and the headless
// backend used by tests and by tools that need the core without a display.
// Nothing outside src/platform/ includes GTK or WebKit headers.
//
// Threading: run() runs the event loop on the calling (main) thread. Every
// other member may be called from any thread; implementations hop to the
// main thread where the platform requires it, and members that return a
// value wait for it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/permissions/call_context.h"
#include "shell/responder.h"
#include "shell/window_config.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::shell {

struct EventMessage;

// One event on its way to the pages, lent to the backend for the length of one call: the emitter's
// own payload, not a copy of it. `target` is the label the emitter addressed, or empty when it was
// emitted to all windows. Every window receives it; the page's listeners filter by target.
struct EventView {
  EventView(const std::string& event_name, const std::string& event_target, const Json& event_payload,
            const std::string* event_payload_text = nullptr)
      : event(event_name), target(event_target), payload(event_payload), payload_text(event_payload_text) {}
  EventView(const EventMessage& message);  // NOLINT(google-explicit-constructor): a kept event lent again

  const std::string& event;
  const std::string& target;
  const Json& payload;
  // The payload's compact text (append_json_dump's), when the emitter wrote it already; none: write it.
  const std::string* payload_text = nullptr;
};

// The same event kept past the call (a copy of its payload).
struct EventMessage {
  EventMessage() = default;
  EventMessage(std::string event_name, std::string event_target, Json event_payload)
      : event(std::move(event_name)), target(std::move(event_target)), payload(std::move(event_payload)) {}
  EventMessage(const EventView& view)  // NOLINT(google-explicit-constructor): a lent event kept
      : event(view.event), target(view.target), payload(view.payload) {}

  std::string event;
  std::string target;
  Json payload;
};

inline EventView::EventView(const EventMessage& message)
    : event(message.event), target(message.target), payload(message.payload) {}

enum class WindowEventKind { Focused, Unfocused, CloseRequested, Destroyed };

struct MenuItem {
  std::string id;     // empty for a separator
  std::string label;
  std::string accelerator;  // GTK accelerator text, e.g. "<Control>n"; may be empty
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
};

struct DialogOptions {
  std::string title;
  std::optional<std::filesystem::path> start_folder;
  std::string parent_window_label;  // may be empty
};

// The document of a window that posted a page message. The window's own page (local) is answered
// through its bridge; any other document (remote) has no bridge, and its calls are answered
// through `reply` (the answer's JSON text, or the error text when `ok` is false).
struct PageSender {
  std::string label;
  permissions::CallContext context = permissions::CallContext::Local;
  std::function<void(bool ok, std::string text)> reply;  // set for a remote sender
  // Which document of the window's own page posted a local message, as the backend numbers them
  // (0 where it does not tell them apart): its answers go to that document alone, never to the
  // one a reload put in its place.
  std::uint64_t document = 0;
};

// What the backend reports to the shell. The shell sets these before run().
struct BackendCallbacks {
  // A message a document of a window posted through the bridge (a JSON text).
  std::function<void(PageSender sender, std::string message)> on_page_message;
  std::function<void(const std::string& menu_id)> on_menu;
  std::function<void(const std::string& label, WindowEventKind)> on_window_event;
  // The user asked to end the application (last window closed, quit).
  std::function<void()> on_exit_requested;
};

// A local file the page of a window asked for through the asset protocol.
struct LocalFile {
  std::string mime_type;
  std::string body;
};
// Called once with the file or the reason there is none; from any thread.
using LocalFileReply = std::function<void(Result<LocalFile>)>;
// Decides whether the window `label` may read the absolute path, and reads it.
using LocalFileSource =
    std::function<void(const std::string& label, const std::filesystem::path& path, LocalFileReply reply)>;

// A rectangle on the screen, in the desktop's pixels.
struct ScreenBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Where a window is (its outer frame) and the work area of the screen it is on.
struct WindowPlace {
  ScreenBox frame;
  ScreenBox work_area;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void set_callbacks(BackendCallbacks callbacks) = 0;

  // Runs the event loop on the calling thread; calls on_ready once the loop
  // runs. Returns the exit code given to request_exit (0 when the last window
  // closed).
  virtual int run(std::function<void()> on_ready) = 0;
  // Stops the loop; the first request's code is the one run() returns.
  virtual void request_exit(int code) = 0;
  virtual void run_on_main_thread(std::function<void()> work) = 0;
  virtual bool on_main_thread() const = 0;

  // Windows. `bridge_script` is injected into the window's page before any of
  // its own scripts run.
  virtual Status create_window(const WindowConfig& config, const std::string& bridge_script) = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual bool has_window(const std::string& label) const = 0;
  virtual Status set_title(const std::string& label, const std::string& title) = 0;
  virtual Status set_background(const std::string& label, Rgba colour) = 0;  // window and web view
  virtual Result<bool> is_focused(const std::string& label) const = 0;
  virtual Status close_window(const std::string& label) = 0;
  // Brings the window to the user: restored when minimised, shown, given the focus.
  virtual Status present_window(const std::string& label) = 0;
  // Where the focused window is, else the first one shown; none before a window has been placed or
  // where the backend cannot tell. From any thread.
  virtual std::optional<WindowPlace> focused_window_place() const { return std::nullopt; }

  // Delivers a script to run in the page of one window.
  virtual void eval_in_page(const std::string& label, std::string script) = 0;
  // Answers the call `id` that the window's own page posted, from its document `document` (as
  // the PageSender of its message named it).
  virtual void settle_call(const std::string& label, std::uint64_t document, std::uint64_t id, Answer answer) = 0;
  // Delivers one event to every window.
  virtual void deliver_event(const EventView& event) = 0;

  virtual void set_menu(std::vector<Menu> menus) = 0;

  // Where the local files of the asset protocol come from; until one is set every such request
  // is refused. Backends without the protocol ignore it.
  virtual void set_local_file_source(LocalFileSource source) { (void)source; }

  // Native dialogs; block the caller until the user answers. nullopt: cancelled.
  virtual std::optional<std::filesystem::path> pick_folder(const DialogOptions& options) = 0;
  virtual std::optional<std::filesystem::path> pick_file(const DialogOptions& options) = 0;
};

// The embedded pages, as the GTK backend serves them under the application's
// own scheme ("quorvex-app://localhost/<path>").
struct PageAsset {
  std::string mime_type;
  std::string body;  // uncompressed bytes
  // Sent as the Content-Security-Policy header; empty for assets that are not pages.
  std::string content_security_policy;
};
using AssetLookup = std::function<std::optional<PageAsset>(const std::string& request_path)>;

inline constexpr const char* kPageScheme = "quorvex-app";
// The asset protocol: local files of a window's folders ("quorvex-asset://localhost/<absolute path>").
inline constexpr std::string_view kLocalFileScheme = "quorvex-asset";


}  // namespace quorvex::shell
