// The real executable's start on a machine without a GPU: GDK loads the GL driver as the display
// opens only for a view that composites (a window WebDriver drives, unless WebKit's compositing is
// turned off), and the processes the app starts inherit the environment as the app got it (a
// GDK_GL of the person's own included, which is then GDK's to follow), with WebKit's own switch
// for painting without compositing set wherever the view paints so. Started through the launcher,
// the app's process itself runs with glibc's caches of freed blocks per thread cut to one block of
// each size beside the person's own tunables, and passes none of that setting on; every way it
// starts again names the launcher.
#include <gtest/gtest.h>
#include <signal.h>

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
#include "testing/test_host_process.h"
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
  // Its peer server takes a port the system picks, not the standard range a person's app takes.
  start.env.set("QUORVEX_PEER_PORTS", "0");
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
  const char* program;                          // the launcher every start names, or the app's own executable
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

  // Whatever ran it in its place, the app runs in the process started, once, under the name started:
  // the kernel keeps the environment of its last start.
  const auto stat = testing::read_process_stat(app.pid());
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, start.program.filename().string());
  const std::vector<std::string> app_environment = testing::process_environment(app.pid());
  EXPECT_EQ(testing::started_tunables(app_environment), each.app_tunables);
  const std::vector<std::string> web_environment = testing::process_environment(*web);
  EXPECT_EQ(testing::started_tunables(web_environment), each.persons_tunables);
  for (const std::string& entry : web_environment) EXPECT_FALSE(entry.starts_with("QUORVEX_ALLOCATOR")) << entry;
  EXPECT_EQ(app.errors().find("could not start again"), std::string::npos) << app.errors();
}

const std::optional<std::string> kAppsTunables = std::string("glibc.malloc.tcache_count=1");
const std::optional<std::string> kPersonsCacheCount = std::string("glibc.malloc.tcache_count=2");
const std::optional<std::string> kPersonsCacheSizes =
    std::string("glibc.malloc.tcache_count=7:glibc.malloc.tcache_max=512");
const std::optional<std::string> kPersonsOther =
    std::string("glibc.malloc.arena_max=4:glibc.malloc.mmap_threshold=1048576");

INSTANTIATE_TEST_SUITE_P(
    PersonsTunables, RealAppAllocator,
    ::testing::Values(AllocatorCase{"Launched", "quorvex", std::nullopt, kAppsTunables},
                      // The person's other tunables hold, with the app's setting after them.
                      AllocatorCase{"LaunchedWithPersonsOwn", "quorvex", kPersonsOther,
                                    *kPersonsOther + ":" + *kAppsTunables},
                      // The person's own count of the cache holds, for blocks of 128 bytes at most.
                      AllocatorCase{"LaunchedWithPersonsCacheCount", "quorvex", kPersonsCacheCount,
                                    *kPersonsCacheCount + ":glibc.malloc.tcache_max=128"},
                      // Both of the cache's settings of the person's own hold as they are.
                      AllocatorCase{"LaunchedWithPersonsCacheCountAndSize", "quorvex", kPersonsCacheSizes,
                                    kPersonsCacheSizes},
                      // Set but empty is still the person's, given back to what the app starts.
                      AllocatorCase{"LaunchedWithPersonsEmpty", "quorvex", std::string(""), kAppsTunables},
                      // Started without the launcher (no start path of its own does), the app is loaded
                      // once, as it is.
                      AllocatorCase{"AppStartedDirectly", "quorvex-app", std::nullopt, std::nullopt},
                      AllocatorCase{"AppStartedDirectlyWithPersonsOwn", "quorvex-app", kPersonsOther,
                                    kPersonsOther}),
    [](const ::testing::TestParamInfo<AllocatorCase>& info) { return std::string(info.param.name); });

// The first file named `name` under `root`.
std::optional<fs::path> file_named_under(const fs::path& root, const std::string& name) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename() == name) return it->path();
  }
  return std::nullopt;
}

class RealAppStartPaths : public ::testing::TestWithParam<const char*> {};

// However the app was started (by the launcher, or by an older desktop entry naming the app's own
// file), the desktop entry it registers and the command-line shims it writes start the launcher.
TEST_P(RealAppStartPaths, DesktopEntryAndShimsStartTheLauncher) {
  RealAppStart start;
  prepare_start(start, GetParam());
  if (IsSkipped()) return;
  const fs::path launcher = fs::canonical(testing::built_program("quorvex"));
  const fs::path root = start.home.path();

  testing::StreamingChild app(start.program.string(), {});
  const fs::path entry = root / "data" / "applications" / "quorvex-url-handler.desktop";
  const fs::path shim = root / "home" / ".local" / "bin" / "quorvex";
  std::optional<fs::path> command_list;
  ASSERT_TRUE(testing::eventually(
      [&] {
        command_list = file_named_under(root / "config", "cli.json");
        return fs::exists(entry) && fs::exists(shim) && command_list.has_value();
      },
      std::chrono::seconds(60)))
      << app.errors();
  EXPECT_NE(testing::read_process_file(entry.string()).find("\nExec=" + launcher.string() + " %u\n"), std::string::npos)
      << testing::read_process_file(entry.string());
  EXPECT_NE(testing::read_process_file(shim.string()).find("exec '" + launcher.string() + "' \"$@\""), std::string::npos)
      << testing::read_process_file(shim.string());
  EXPECT_NE(testing::read_process_file(command_list->string()).find("\"bin\": \"" + launcher.string() + "\""),
            std::string::npos)
      << testing::read_process_file(command_list->string());
}

// The window a command-line verb starts when no instance answers runs through the launcher: under
// the launcher's name, with the app's setting.
TEST(RealAppCommandLineStart, StartsTheWindowThroughTheLauncher) {
  RealAppStart start;
  prepare_start(start, "quorvex-app");
  if (IsSkipped()) return;
  start.env.set("GLIBC_TUNABLES", std::nullopt);
  fs::create_directories(start.home.path() / "project");

  testing::StreamingChild cli(start.program.string(), {"oneshot", "fix the tests"});
  std::optional<pid_t> window;
  std::optional<pid_t> web;
  // Its own session: it outlives the command line unless ended here.
  struct EndWindow {
    std::optional<pid_t>& window;
    ~EndWindow() {
      if (window) ::kill(*window, SIGKILL);
    }
  } end_window{window};
  ASSERT_TRUE(testing::eventually(
      [&] {
        if (!window && (window = testing::child_process_named(cli.pid(), "quorvex"))) {
          ::kill(cli.pid(), SIGSTOP);  // its verb is not this test's: the window is
        }
        if (window) web = testing::child_process_named(*window, "WebKitWebProces");
        return web.has_value();
      },
      std::chrono::seconds(60)))
      << cli.errors();
  const auto stat = testing::read_process_stat(*window);
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->name, "quorvex");
  EXPECT_EQ(testing::started_tunables(testing::process_environment(*window)), kAppsTunables);
  EXPECT_EQ(testing::started_tunables(testing::process_environment(*web)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(StartedAs, RealAppStartPaths, ::testing::Values("quorvex", "quorvex-app"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return info.param == std::string("quorvex") ? std::string("Launcher") : std::string("App");
                         });

// The headless test host (the benches' host) runs as the app started by its launcher does: the
// cache setting added after a person's own tunables, unless they set the cache's count.
struct HostTunablesCase {
  const char* name;
  std::optional<std::string> persons;  // GLIBC_TUNABLES the host is started with
  std::optional<std::string> host;     // GLIBC_TUNABLES its process was last started with
};

void PrintTo(const HostTunablesCase& each, std::ostream* out) { *out << each.name; }

class TestHostAllocator : public ::testing::TestWithParam<HostTunablesCase> {};

TEST_P(TestHostAllocator, AddsTheCacheSettingAfterThePersonsOwn) {
  const HostTunablesCase& each = GetParam();
  testing::TestHostOptions options;
  options.env["GLIBC_TUNABLES"] = each.persons;
  testing::TestHostProcess host(options);
  // An answered call: the host has run its main past the allocator's set-up.
  ASSERT_TRUE(host.call("vantor_get_app_version").has_value()) << host.stderr_text();
  EXPECT_EQ(testing::started_tunables(testing::process_environment(host.pid())), each.host);
}

INSTANTIATE_TEST_SUITE_P(
    PersonsTunables, TestHostAllocator,
    ::testing::Values(
        HostTunablesCase{"None", std::nullopt, std::string("glibc.malloc.tcache_count=1")},
        HostTunablesCase{"PersonsOther", std::string("glibc.malloc.arena_max=4"),
                         std::string("glibc.malloc.arena_max=4:glibc.malloc.tcache_count=1")},
        // The person's own count holds, for blocks of 128 bytes at most unless they set that size too.
        HostTunablesCase{"PersonsCacheCount", std::string("glibc.malloc.tcache_count=3"),
                         std::string("glibc.malloc.tcache_count=3:glibc.malloc.tcache_max=128")},
        HostTunablesCase{"PersonsCacheCountAndSize", std::string("glibc.malloc.tcache_count=3:glibc.malloc.tcache_max=64"),
                         std::string("glibc.malloc.tcache_count=3:glibc.malloc.tcache_max=64")}),
    [](const ::testing::TestParamInfo<HostTunablesCase>& info) { return std::string(info.param.name); });

// Started without its launcher (as the app's own executable is), the host runs as it was loaded: no
// second start of its own adds the setting, and a person's own tunables reach it as they are.
TEST(TestHostStartedDirectly, RunsAsLoadedWithThePersonsOwnTunables) {
  for (const std::optional<std::string>& persons :
       {std::optional<std::string>(), std::optional<std::string>("glibc.malloc.arena_max=4")}) {
    SCOPED_TRACE(persons.value_or("(none)"));
    testing::TestHostOptions options;
    options.program = testing::built_program("quorvex-test-host-app");
    options.env["GLIBC_TUNABLES"] = persons;
    testing::TestHostProcess host(options);
    ASSERT_TRUE(host.call("vantor_get_app_version").has_value()) << host.stderr_text();
    const std::vector<std::string> environment = testing::process_environment(host.pid());
    EXPECT_EQ(testing::started_tunables(environment), persons);
    for (const std::string& entry : environment) EXPECT_FALSE(entry.starts_with("QUORVEX_ALLOCATOR")) << entry;
  }
}

}  // namespace
}  // namespace quorvex::platform
