#pragma once
// The window backend of GTK 3 and WebKitGTK 4.1: a real window per label, each
// with one web view showing the embedded page.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "shell/backend.h"
#include "support/result.h"

namespace quorvex::platform {

// Developer and test switches; the defaults are what a person gets.
struct GtkBackendOptions {
  // The web view's developer tools (the inspector) are available.
  bool devtools = false;
  // A WebDriver (WebKitWebDriver) may drive the windows: the web context allows
  // automation and hands the session the main window's web view.
  bool automation = false;
  // The page is composited on the GPU. Off where only a software GL could
  // composite it (see has_render_node): the page is then painted without
  // compositing, which draws its first frame sooner and holds far less memory.
  bool accelerated_compositing = true;
  // When set, answers every file and folder dialog instead of showing it.
  std::function<std::optional<std::filesystem::path>(const shell::DialogOptions&)> dialog_answers;
};

// Whether GDK sets up its OpenGL as the display opens. GDK's X11 display loads the GL driver to
// choose its visuals, on the GTK thread before anything else can start. Only a web view that
// composites draws with GDK's GL (WebKit declines compositing without it); kOff is for a process
// whose view paints without compositing (no GPU render node, see has_render_node, or WebKit's
// compositing turned off), which draws through cairo.
enum class DisplayGl { kOn, kOff };

// Opens GTK's default display (once per process; later calls only report). An error saying so when
// there is no display to open: the backend needs one. The first call's `gl` holds for the process.
Status open_gtk_display(DisplayGl gl = DisplayGl::kOn);

// The backend on the display open_gtk_display opened (it opens it when that was not done: no
// display then is a fatal error).
std::unique_ptr<shell::Backend> make_gtk_backend(shell::AssetLookup assets, GtkBackendOptions options = {});

}  // namespace quorvex::platform
