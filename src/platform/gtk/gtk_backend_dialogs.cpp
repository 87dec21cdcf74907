// The backend's folder and file pickers: shown on the main thread, the asking thread waiting for the answer.

#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/gtk_backend_impl.h"
#include "support/diag.h"

namespace quorvex::platform::gtk {

std::optional<std::filesystem::path> GtkBackend::pick_folder(const shell::DialogOptions& options) {
  return pick(options, PickKind::Folder);
}

std::optional<std::filesystem::path> GtkBackend::pick_file(const shell::DialogOptions& options) {
  return pick(options, PickKind::File);
}

std::optional<std::filesystem::path> GtkBackend::pick(const shell::DialogOptions& options, PickKind kind) {
  if (options_.dialog_answers) return options_.dialog_answers(options);
  auto show = [this, options, kind]() -> std::optional<std::filesystem::path> {
    if (loop_done_) return std::nullopt;  // no dialogs once the application is ending
    WindowRecord* parent = options.parent_window_label.empty() ? nullptr : find(options.parent_window_label);
    GtkWindow* parent_window = parent != nullptr && parent->window != nullptr ? GTK_WINDOW(parent->window) : nullptr;
    return run_pick_dialog(parent_window, options, kind);
  };
  // On the main thread the dialog's own loop blocks here until it closes.
  if (on_main_thread()) return show();
  // Elsewhere: hand the dialog over and wait. The promise is shared so
  // that work dropped unrun breaks it and the wait ends.
  auto promise = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto answer = promise->get_future();
  if (!queue_.post([promise, show] { promise->set_value(show()); })) return std::nullopt;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    diag::line(diag::kDesktop, "the main thread dropped the picker before it ran");
    return std::nullopt;
  }
}

}  // namespace quorvex::platform::gtk
