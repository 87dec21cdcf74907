#include "testing/host_test.h"

#include <sys/stat.h>

#include "app/app_context.h"
#include "ports/data_dirs.h"

namespace quorvex::testing {

namespace fs = std::filesystem;

HostTest::HostTest() : HostTest(fs::temp_directory_path()) {}

HostTest::HostTest(const fs::path& base) : home_(base) {
  fs::create_directories(app_paths().home);
  fs::create_directories(root() / "run");
  ::chmod((root() / "run").c_str(), 0700);
}

TestHostOptions HostTest::host_options() const {
  const app::StartEnvironment& start = home_.start_environment();
  TestHostOptions options;
  options.env = {{"HOME", start.paths.home.string()},
                 {"XDG_DATA_HOME", start.desktop_data_home.string()},
                 {"XDG_CACHE_HOME", (root() / "cache").string()},
                 {"XDG_CONFIG_HOME", start.desktop_config_home.string()},
                 {"XDG_RUNTIME_DIR", (root() / "run").string()},
                 {"APPDATA", std::nullopt},
                 {"LOCALAPPDATA", std::nullopt},
                 // The hosts, and the executables a test runs on the same folders (and any app they
                 // start), take a port the system picks, never the standard range.
                 {"QUORVEX_PEER_PORTS", "0"}};
  return options;
}

void HostTest::lay_out_in_home(TestHostOptions& options) {
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) options.env[name] = std::nullopt;
}

ports::AppPaths HostTest::home_layout_paths() const {
  const fs::path& home = app_paths().home;
  ports::AppPaths paths;
  paths.data = home / ".local" / "share" / ports::kProductFolderName;
  paths.cache = home / ".cache" / ports::kProductFolderName;
  paths.config = home / ".config" / ports::kProductFolderName;
  paths.home = home;
  paths.shell = home / ".local" / "share" / app::kBundleIdentifier;
  return paths;
}

std::unique_ptr<TestHostProcess> HostTest::start_host(const TestHostOptions& options) const {
  return std::make_unique<TestHostProcess>(options);
}

TestHostProcess& HostTest::host() {
  if (!host_) host_ = start_host();
  return *host_;
}

TestHostProcess& HostTest::start_host_again() {
  host_.reset();
  return host();
}

fs::path HostTest::bindings_file() const { return app_paths().data / "ChatLanes" / "bindings.json"; }

std::string HostTest::project_folder(const std::string& name) const {
  const fs::path folder = fs::canonical(root()) / "projects" / name;
  fs::create_directories(folder);
  return folder.string();
}

std::pair<std::optional<Json>, std::vector<std::string>> HostTest::call_with_events(TestHostProcess& host,
                                                                                    const std::string& command,
                                                                                    const Json& args) {
  const std::size_t before = host.events().size();
  auto answer = host.call(command, args);
  const auto all = host.events();
  std::vector<std::string> names;
  for (std::size_t i = before; i < all.size(); ++i) names.push_back(all[i]["event"].get<std::string>());
  return {answer, names};
}

}  // namespace quorvex::testing
