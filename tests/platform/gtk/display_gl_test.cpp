// The real executable's start on a machine without a GPU: GDK loads the GL driver as the display
// opens only for a view that composites (a window WebDriver drives, unless WebKit's compositing is
// turned off), and the processes the app starts inherit the environment as the app got it (a
// GDK_GL of the person's own included, which is then GDK's to follow), with WebKit's own switch
// for painting without compositing set wherever the view paints so. The app's process itself runs
// with glibc's caches of freed blocks per thread cut to one block of each size, unless the person set
// the allocator's tunables themselves, and passes none of that setting on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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

// What a start of the real program needs: the program, a virtual display and a private home, which
// the environment points at; each case sets the rest of the environment in `env`.
struct RealAppStart {
  fs::path program;
  std::unique_ptr<testing::VirtualDisplay> display;
  testing::TempDir home;
  testing::EnvGuard env;
};

// Skips the test when the program is not built or there is no display.
void prepare_start(RealAppStart& start, const char* program_name) {
  start.program = testing::built_program(program_name);
  if (!fs::exists(start.program)) GTEST_SKIP() << "no " << start.program;
  auto display = testing::VirtualDisplay::start(1280, 800);
  if (!display) GTEST_SKIP() << display.error();
  start.display = std::move(display).value();
  const fs::path& root = start.home.path();
  for (const char* folder : {"home", "config", "data", "cache", "runtime"}) {
    fs::create_directories(root / folder);
    fs::permissions(root / folder, fs::perms::owner_all);
  }
  start.env.set("HOME", (root / "home").string());
  start.env.set("XDG_CONFIG_HOME", (root / "config").string());
  start.env.set("XDG_DATA_HOME", (root / "data").string());
  start.env.set("XDG_CACHE_HOME", (root / "cache").string());
  start.env.set("XDG_RUNTIME_DIR", (root / "runtime").string());
  start.env.set("DISPLAY", start.display->name());
  start.env.set("WAYLAND_DISPLAY", std::nullopt);
  start.env.set("GDK_BACKEND", std::nullopt);
}

// The web process of a started app: it starts once the window asks for its page, after the display
// was opened.
std::optional<pid_t> wait_for_web_process(const testing::StreamingChild& app) {
  std::optional<pid_t> web;
  testing::eventually([&] { return (web = testing::child_process_named(app.pid(), "WebKitWebProces")).has_value(); },
                      std::chrono::seconds(60));
  return web;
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
  RealAppStart start;
  prepare_start(start, "quorvex");
  if (IsSkipped()) return;
  start.env.set("GDK_GL", each.persons_gdk_gl);
  start.env.set("QUORVEX_AUTOMATION", each.automation ? std::optional<std::string>("1") : std::nullopt);
  start.env.set("WEBKIT_DISABLE_COMPOSITING_MODE",
                each.compositing_off ? std::optional<std::string>("1") : std::nullopt);

  testing::StreamingChild app(start.program.string(), {});
  const std::optional<pid_t> web = wait_for_web_process(app);
  ASSERT_TRUE(web) << app.errors();

  const std::string maps = testing::read_process_file("/proc/" + std::to_string(app.pid()) + "/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libGLX_mesa") != std::string::npos, each.gl_driver_loaded);
  const std::vector<std::string> web_environment = testing::process_environment(*web);
  EXPECT_EQ(testing::environment_value(web_environment, "GDK_GL"), each.persons_gdk_gl);
  EXPECT_EQ(testing::environment_value(web_environment, "WEBKIT_DISABLE_COMPOSITING_MODE"),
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

struct AllocatorCase {
  const char* name;
  const char* program;                          // the launcher a person starts, or the app's own executable
  std::optional<std::string> persons_tunables;  // GLIBC_TUNABLES in the environment it is started with
  std::optional<std::string> app_tunables;      // GLIBC_TUNABLES the app's process was last started with
};

void PrintTo(const AllocatorCase& each, std::ostream* out) { *out << each.name; }

class RealAppAllocator : public ::testing::TestWithParam<AllocatorCase> {};

TEST_P(RealAppAllocator, RunsWithSmallThreadCachesAndPassesNoneOfItOn) {
  const AllocatorCase& each = GetParam();
  RealAppStart start;
  prepare_start(start, each.program);
  if (IsSkipped()) return;
  start.env.set("GLIBC_TUNABLES", each.persons_tunables);

  testing::StreamingChild app(start.program.string(), {});
  const std::optional<pid_t> web = wait_for_web_process(app);
  ASSERT_TRUE(web) << app.errors();

  // Whatever ran it in its place, the app runs in the process started: the kernel keeps the
  // environment and the name of its last start.
  const auto stat = testing::read_process_stat(app.pid());
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "quorvex-app");
  const std::vector<std::string> app_environment = testing::process_environment(app.pid());
  EXPECT_EQ(testing::environment_value(app_environment, "GLIBC_TUNABLES"), each.app_tunables);
  const std::vector<std::string> web_environment = testing::process_environment(*web);
  EXPECT_EQ(testing::environment_value(web_environment, "GLIBC_TUNABLES"), each.persons_tunables);
  for (const std::string& entry : web_environment) EXPECT_FALSE(entry.starts_with("QUORVEX_ALLOCATOR")) << entry;
  EXPECT_EQ(app.errors().find("could not start again"), std::string::npos) << app.errors();
}

const std::optional<std::string> kAppsTunables = std::string("glibc.malloc.tcache_count=1");
const std::optional<std::string> kPersonsTunables = std::string("glibc.malloc.tcache_count=2");

INSTANTIATE_TEST_SUITE_P(
    PersonsTunables, RealAppAllocator,
    ::testing::Values(AllocatorCase{"Launched", "quorvex", std::nullopt, kAppsTunables},
                      AllocatorCase{"LaunchedWithPersonsOwn", "quorvex", kPersonsTunables, kPersonsTunables},
                      // Set but empty is still the person's: glibc then tunes nothing, and neither does the app.
                      AllocatorCase{"LaunchedWithPersonsEmpty", "quorvex", std::string(""), std::string("")},
                      // Started without the launcher, the app runs itself again with its setting.
                      AllocatorCase{"AppStartedDirectly", "quorvex-app", std::nullopt, kAppsTunables},
                      AllocatorCase{"AppStartedDirectlyWithPersonsOwn", "quorvex-app", kPersonsTunables,
                                    kPersonsTunables}),
    [](const ::testing::TestParamInfo<AllocatorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvex::platform
