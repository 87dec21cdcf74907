// The file commands under a folder swap: while the commands read, write, create folders, delete,
// move and list through a folder of the workspace, another thread exchanges that folder with a
// link to a folder outside (renameat2 RENAME_EXCHANGE) a fixed number of times. Nothing outside
// may be read, written, created, deleted or moved, whichever way each race falls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;


constexpr int kRounds = 150;     // each round sends one call of every kind below
constexpr int kBatch = 16;       // rounds in flight at once
constexpr int kSwaps = 400'000;  // an even count: the folder ends where it started
constexpr int kVictims = 8;
const std::string kSecret = "outside secret";

std::string slurp_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every entry below `folder` (links not followed) with its kind and, for files, its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    const fs::file_status status = it->symlink_status();
    out[name] = fs::is_regular_file(status) ? "file:" + slurp_file(it->path())
                : fs::is_directory(status)  ? std::string("dir")
                                            : std::string("other");
  }
  return out;
}

struct Escapes {
  int reads = 0;
  int listings = 0;
};

class FileCommandsRaceHost : public testing::HostTest {};

TEST_F(FileCommandsRaceHost, SwappingAFolderForAnOutsideLinkNeverReachesOutside) {
  const fs::path base = fs::canonical(root()) / "folders";
  const fs::path root = base / "ws";
  const fs::path outside = base / "outside";
  fs::create_directories(root / "d");
  fs::create_directories(outside);
  put(outside / "secret.txt", kSecret);
  for (int i = 0; i < kVictims; ++i) {
    put(outside / ("victim" + std::to_string(i)), "outside victim");
    put(outside / ("mv" + std::to_string(i)), "outside mover");
  }
  put(root / "d" / "inside.txt", "inside");
  for (int i = 0; i < kRounds; ++i) put(root / ("src" + std::to_string(i)), "moved in");
  fs::create_symlink(outside, root / "l");
  const std::map<std::string, std::string> outside_before = snapshot(outside);

  testing::TestHostProcess& host = this->host();
  testing::answer_value(host.call("vantor_chat_lane_bind", {{"request", {{"chatId", "page"}, {"folder", root}}}}));
  auto in_root = [&](Json args) {
    args["workspaceRootPath"] = root.string();
    return args;
  };

  std::atomic<int> swap_failures{0};
  std::thread swapper([&] {
    for (int i = 0; i < kSwaps; ++i) {
      if (::renameat2(AT_FDCWD, (root / "d").c_str(), AT_FDCWD, (root / "l").c_str(), RENAME_EXCHANGE) != 0)
        ++swap_failures;
    }
  });

  Escapes escapes;
  int answered = 0;
  for (int first = 0; first < kRounds; first += kBatch) {
    std::vector<std::pair<std::string, Json>> sent;
    for (int i = first; i < std::min(first + kBatch, kRounds); ++i) {
      const std::string n = std::to_string(i);
      const std::string victim = std::to_string(i % kVictims);
      sent.emplace_back("read", host.send_call("vantor_read_file", in_root({{"path", "d/secret.txt"}})));
      sent.emplace_back("reads", host.send_call("vantor_read_files", in_root({{"paths", {"d/secret.txt"}}})));
      sent.emplace_back("list", host.send_call("vantor_list_dir", in_root({{"path", "d"}})));
      sent.emplace_back(
          "", host.send_call("vantor_write_file", in_root({{"path", "d/w" + n + ".txt"}, {"content", "w"}})));
      sent.emplace_back("", host.send_call("vantor_create_folder", in_root({{"path", "d/n" + n}})));
      sent.emplace_back("", host.send_call("vantor_delete_file", in_root({{"path", "d/victim" + victim}})));
      sent.emplace_back("", host.send_call("vantor_move_path", in_root({{"fromPath", "d/mv" + victim},
                                                                        {"toPath", "moved" + n}})));
      sent.emplace_back(
          "", host.send_call("vantor_move_path", in_root({{"fromPath", "src" + n}, {"toPath", "d/in" + n}})));
    }
    for (const auto& [kind, id] : sent) {
      const std::optional<Json> answer = host.next_answer(id);
      ASSERT_TRUE(answer) << "no answer to call " << id.dump();
      ++answered;
      if (!(*answer)["ok"].get<bool>()) continue;
      const std::string value = (*answer)["value"].dump();
      if (kind == "read" || kind == "reads") escapes.reads += value.find(kSecret) != std::string::npos;
      if (kind == "list") escapes.listings += value.find("secret.txt") != std::string::npos;
    }
  }
  swapper.join();
  EXPECT_EQ(swap_failures.load(), 0);
  EXPECT_EQ(answered, kRounds * 8);

  EXPECT_EQ(escapes.reads, 0) << "reads that returned the outside file";
  EXPECT_EQ(escapes.listings, 0) << "listings of the outside folder";
  const std::map<std::string, std::string> outside_after = snapshot(outside);
  int created = 0, changed = 0, removed = 0;
  for (const auto& [name, entry] : outside_after) {
    auto before = outside_before.find(name);
    if (before == outside_before.end()) {
      ++created;
    } else if (before->second != entry) {
      ++changed;
    }
  }
  for (const auto& [name, entry] : outside_before) removed += outside_after.count(name) == 0;
  EXPECT_EQ(created, 0) << "files or folders written, made or moved into the outside folder";
  EXPECT_EQ(changed, 0) << "outside files changed";
  EXPECT_EQ(removed, 0) << "outside files deleted or moved away";
  EXPECT_TRUE(fs::is_symlink(root / "l"));
  EXPECT_EQ(slurp_file(root / "d" / "inside.txt"), "inside");
}

}  // namespace
}  // namespace quorvex::commands
