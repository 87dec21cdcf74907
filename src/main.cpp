// The executable's entry point: everything happens in run_desktop_app.
#include "app/desktop_app.h"
#include "config/embedded_assets.h"
#include "platform/backend.h"

int main(int argc, char** argv) {
  return quorvex::app::run_desktop_app(argc, argv, [] {
    return quorvex::platform::make_gtk_backend(quorvex::config::page_asset_lookup());
  });
}
