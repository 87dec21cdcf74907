#include "platform/gtk/file_dialogs.h"

#include <system_error>

namespace quorvex::platform::gtk {

std::optional<std::filesystem::path> run_pick_dialog(GtkWindow* parent, const shell::DialogOptions& options, PickKind kind) {
  const bool folder = kind == PickKind::Folder;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
      folder ? "_Select" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (options.start_folder) {
    std::error_code error;
    if (std::filesystem::is_directory(*options.start_folder, error)) {
      gtk_file_chooser_set_current_folder(chooser, options.start_folder->c_str());
    }
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

  std::optional<std::filesystem::path> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace quorvex::platform::gtk
