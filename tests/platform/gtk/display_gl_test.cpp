// The real executable's display on a machine without a GPU: GDK loads the GL driver as the display
// opens only for a view that composites (a window WebDriver drives, unless WebKit's compositing is
// turned off), and the processes the app starts inherit the environment as the app got it (a
// GDK_GL of the person's own included, which is then GDK's to follow), with WebKit's own switch
// for painting without compositing set wherever the view paints so.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gtk/render_node.h"
#include "testing/child_process.h"
#include "testing/env_guard.h"
#include "testing/eventually.h"
#include "testing/process_files.h"
#include "testing/streaming_child.h"
#include "testing/temp_dir.h"
#include "testing/virtual_display.h"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

// The app's web process: its child named WebKitWebProcess (the kernel keeps 15 characters of it).
std::optional<pid_t> web_process_of(pid_t app) {
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = testing::read_process_stat(it->path());
    if (stat && stat->parent == app && stat->name == "WebKitWebProces" && stat->state != 'Z') {
      return static_cast<pid_t>(std::stoi(name));
    }
  }
  return std::nullopt;
}

// The NUL-separated entries of a process's environment at its start.
std::vector<std::string> environment_of(pid_t pid) {
  std::vector<std::string> entries;
  const std::string text = testing::read_process_file("/proc/" + std::to_string(pid) + "/environ");
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    entries.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return entries;
}

std::optional<std::string> variable_in(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& entry : environment) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

struct DisplayGlCase {
  const char* name;
  std::optional<std::string> persons_gdk_gl;  // GDK_GL in the environment the app is started with
  bool automation;                            // QUORVEX_AUTOMATION=1: the window composites
  bool compositing_off;                       // WEBKIT_DISABLE_COMPOSITING_MODE=1
  bool gl_driver_loaded;                      // Mesa's GLX driver in the app's process
  bool web_process_compositing_off;           // WEBKIT_DISABLE_COMPOSITING_MODE=1 in the web process
};

void PrintTo(const DisplayGlCase& each, std::ostream* out) { *out << each.name; }

class RealAppDisplayGl : public ::testing::TestWithParam<DisplayGlCase> {};

TEST_P(RealAppDisplayGl, LoadsTheGlDriverOnlyWhenAskedAndPassesTheSwitchesOn) {
  const DisplayGlCase& each = GetParam();
  if (has_render_node()) GTEST_SKIP() << "this machine has a GPU render node: GDK's GL is set up as before";
  const fs::path program = testing::built_program("quorvex");
  if (!fs::exists(program)) GTEST_SKIP() << "no " << program;
  auto display = testing::VirtualDisplay::start(1280, 800);
  if (!display) GTEST_SKIP() << display.error();

  testing::TempDir home;
  testing::EnvGuard env;
  for (const char* folder : {"home", "config", "data", "cache", "runtime"}) {
    fs::create_directories(home.path() / folder);
    fs::permissions(home.path() / folder, fs::perms::owner_all);
  }
  env.set("HOME", (home.path() / "home").string());
  env.set("XDG_CONFIG_HOME", (home.path() / "config").string());
  env.set("XDG_DATA_HOME", (home.path() / "data").string());
  env.set("XDG_CACHE_HOME", (home.path() / "cache").string());
  env.set("XDG_RUNTIME_DIR", (home.path() / "runtime").string());
  env.set("DISPLAY", (*display)->name());
  env.set("WAYLAND_DISPLAY", std::nullopt);
  env.set("GDK_BACKEND", std::nullopt);
  env.set("GDK_GL", each.persons_gdk_gl);
  env.set("QUORVEX_AUTOMATION", each.automation ? std::optional<std::string>("1") : std::nullopt);
  env.set("WEBKIT_DISABLE_COMPOSITING_MODE", each.compositing_off ? std::optional<std::string>("1") : std::nullopt);

  testing::StreamingChild app(program.string(), {});
  std::optional<pid_t> web;
  // The web process starts once the window asks for its page, after the display was opened.
  ASSERT_TRUE(testing::eventually([&] { return (web = web_process_of(app.pid())).has_value(); },
                                  std::chrono::seconds(60)))
      << app.errors();

  const std::string maps = testing::read_process_file("/proc/" + std::to_string(app.pid()) + "/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libGLX_mesa") != std::string::npos, each.gl_driver_loaded);
  const std::vector<std::string> web_environment = environment_of(*web);
  EXPECT_EQ(variable_in(web_environment, "GDK_GL"), each.persons_gdk_gl);
  EXPECT_EQ(variable_in(web_environment, "WEBKIT_DISABLE_COMPOSITING_MODE"),
            each.web_process_compositing_off ? std::optional<std::string>("1") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    PersonsSwitch, RealAppDisplayGl,
    ::testing::Values(DisplayGlCase{"NoneSet", std::nullopt, false, false, false, true},
                      DisplayGlCase{"DrivenByWebDriver", std::nullopt, true, false, true, false},
                      DisplayGlCase{"DrivenWithCompositingOff", std::nullopt, true, true, false, true},
                      // A switch GDK reads without turning its GL off: GDK sets its GL up as before.
                      DisplayGlCase{"LegacyContexts", std::string("legacy"), false, false, true, true},
                      DisplayGlCase{"GlOff", std::string("disable"), false, false, false, true}),
    [](const ::testing::TestParamInfo<DisplayGlCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex::platform
