// The executable's entry point: everything happens in run_desktop_app.
#include "app/desktop_app.h"
#include "assets/embedded_assets.h"
#include "platform/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  return quorvex::app::run_desktop_app(argc, argv, [] {
    return quorvex::platform::make_gtk_backend(quorvex::assets::page_asset_lookup());
  });
}
