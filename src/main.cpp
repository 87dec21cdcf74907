// The executable's entry point: everything happens in run_desktop_app.
#include <cstdlib>

#include "app/desktop_app.h"
#include "app/dialog_answers.h"
#include "assets/embedded_assets.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/render_node.h"

int main(int argc, char** argv) {
  return quorvex::app::run_desktop_app(argc, argv, [](const quorvex::app::WindowTesting& testing)
                                                     -> quorvex::Result<std::unique_ptr<quorvex::shell::Backend>> {
    const bool gpu = quorvex::platform::has_render_node();
    // A window WebDriver drives keeps WebKit's compositing: WebKitGTK answers no
    // WebDriver screenshot of a page painted without it. (The window start-up
    // bench turns it off with WebKit's own WEBKIT_DISABLE_COMPOSITING_MODE.)
    const bool accelerated_compositing = testing.automation || gpu;
    // A view that paints without compositing also gets WebKit's own switch for it, for the process and
    // the web processes it starts: with the view's setting alone, WebKit still sets up its EGL display
    // (Mesa's driver and LLVM) on this thread before it starts the web process. A value of the
    // person's own is kept.
    if (!accelerated_compositing) ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // Without a GPU, WebKit's Skia paints on the CPU: its GPU painting threads then run on Mesa's
    // software driver, which was seen to crash the web process while a page repainted soon after
    // loading (a window WebDriver drives composites even there). A value of the person's own is kept.
    if (!gpu) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    const bool composites = accelerated_compositing && std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") == nullptr;
    // GDK's GL serves only a view that composites (see DisplayGl); a GDK_GL of the person's own is
    // left to GDK.
    const bool gdk_gl = composites || std::getenv("GDK_GL") != nullptr;
    if (quorvex::Status opened = quorvex::platform::open_gtk_display(gdk_gl ? quorvex::platform::DisplayGl::kOn
                                                                            : quorvex::platform::DisplayGl::kOff);
        !opened.ok()) {
      return quorvex::Err(opened);
    }
    quorvex::platform::GtkBackendOptions options;
    options.devtools = testing.devtools;
    options.automation = testing.automation;
    options.accelerated_compositing = accelerated_compositing;
    if (testing.dialog_answers) options.dialog_answers = quorvex::app::dialog_answers_from_file(*testing.dialog_answers);
    return quorvex::platform::make_gtk_backend(quorvex::assets::page_asset_lookup(), std::move(options));
  });
}
