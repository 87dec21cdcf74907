// A chat's folder must be a real workspace folder: the binding commands refuse what opening a
// workspace refuses (and a system folder as a writable folder), bind nothing and write nothing
// then, and bind real folders by their canonical path. Bindings restored from the bindings file
// stay as they were written.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

constexpr const char* kIsRoot = "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.";
constexpr const char* kMissing = "Workspace folder does not exist.";
constexpr const char* kNotFolder = "Workspace root must be a folder.";
constexpr const char* kNotAbsolute = "Workspace folder must be an absolute path.";
constexpr const char* kSystemWritable = "A system folder cannot be a writable chat folder; attach it read-only instead.";

Json folder_check_request(const Json& fields) { return Json{{"request", fields}}; }

struct BadFolder {
  std::string folder;
  std::string error;
  fs::path lands_in;  // where a file written through a chat bound to it would go
};

class LaneFolderChecksHost : public testing::HostTest {
 protected:
  void SetUp() override {
    base_ = fs::canonical(root()) / "folders";
    good_ = base_ / "good";
    fs::create_directories(good_);
    std::ofstream(base_ / "notes.txt") << "x";
    fs::create_directory_symlink("/", base_ / "to-root");
    fs::create_directory_symlink(good_, base_ / "to-good");
    fs::create_directory_symlink("/etc", base_ / "to-etc");
  }

  Json saved_bindings() const {
    std::ifstream in(bindings_file());
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str(), nullptr, false);
  }
  // Every folder a chat must not be bound to, with the text that refuses it. The relative path
  // names a real folder from the host's working folder.
  std::vector<BadFolder> bad_folders() const {
    return {
        {"/", kIsRoot, "/"},
        {"/proc/self/root", kIsRoot, "/"},
        {(base_ / "to-root").string(), kIsRoot, "/"},
        {(base_ / "notes.txt").string(), kNotFolder, base_},
        {fs::relative(good_, fs::current_path()).string(), kNotAbsolute, good_},
        {(base_ / "missing").string(), kMissing, base_ / "missing"},
        {std::string("\0", 1), kMissing, fs::current_path()},
        {good_.string() + std::string("\0", 1), kMissing, good_},
        {"/etc", kSystemWritable, "/etc"},
        {(base_ / "to-etc").string(), kSystemWritable, "/etc"},
    };
  }

  fs::path base_;
  fs::path good_;
};

TEST_F(LaneFolderChecksHost, BadFoldersBindNothingAndWriteNothing) {
  TestHostProcess& host = this->host();
  const std::string probe = "quorvex-bind-probe-" + std::to_string(::getpid()) + ".txt";
  for (const BadFolder& bad : bad_folders()) {
    const std::size_t events = host.events().size();
    EXPECT_EQ(answer_error(host.call("vantor_chat_lane_bind", folder_check_request({{"chatId", "c"}, {"folder", bad.folder}}))),
              bad.error)
        << bad.folder;
    EXPECT_EQ(answer_error(host.call("vantor_chat_lane_adopt_folder",
                                      folder_check_request({{"chatId", "c"}, {"folder", bad.folder}}))),
              bad.error)
        << bad.folder;
    EXPECT_EQ(host.events().size(), events) << bad.folder << ": nothing is announced";
    EXPECT_TRUE(answer_value(host.call("vantor_chat_lane_binding", folder_check_request({{"chatId", "c"}}))).is_null())
        << bad.folder;
    // The chat has no folder to write into.
    EXPECT_EQ(answer_error(host.call("vantor_write_file", {{"path", probe}, {"content", "x"}, {"threadId", "c"}})),
              "Chat `c` has no folder bind. Bind the chat before tool I/O.")
        << bad.folder;
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(bad.lands_in / probe, ignored)) << bad.folder;
    fs::remove(bad.lands_in / probe, ignored);  // what an unchecked bind let through
    answer_value(host.call("vantor_chat_lane_adopt_folder", folder_check_request({{"chatId", "c"}})));  // unbinds
  }
  EXPECT_FALSE(fs::exists(bindings_file())) << saved_bindings().dump();
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_snapshot"))["bindings"], Json::array());
}

TEST_F(LaneFolderChecksHost, BadFoldersAreNeitherAttachedNorAdoptedByABoundChat) {
  TestHostProcess& host = this->host();
  const Json bound = answer_value(host.call("vantor_chat_lane_bind", folder_check_request({{"chatId", "t"}, {"folder", good_}})));
  const Json saved = saved_bindings();
  ASSERT_EQ(saved["bindings"].size(), 1u) << saved.dump();
  for (const BadFolder& bad : bad_folders()) {
    const std::size_t events = host.events().size();
    EXPECT_EQ(answer_error(host.call("vantor_chat_lane_attach",
                                      folder_check_request({{"chatId", "t"}, {"folder", bad.folder}, {"isWritable", true}}))),
              bad.error)
        << bad.folder;
    // Read-only, a system folder may be attached; everything else stays refused.
    if (bad.error != kSystemWritable) {
      EXPECT_EQ(answer_error(host.call("vantor_chat_lane_attach",
                                        folder_check_request({{"chatId", "t"}, {"folder", bad.folder}, {"isWritable", false}}))),
                bad.error)
          << bad.folder;
    }
    // The chat keeps its folder when the new one is refused.
    EXPECT_EQ(answer_error(host.call("vantor_chat_lane_adopt_folder",
                                      folder_check_request({{"chatId", "t"}, {"folder", bad.folder}}))),
              bad.error)
        << bad.folder;
    EXPECT_EQ(answer_error(host.call("vantor_chat_lane_bind", folder_check_request({{"chatId", "t"}, {"folder", bad.folder}}))),
              bad.error)
        << bad.folder;
    EXPECT_EQ(host.events().size(), events) << bad.folder;
    EXPECT_EQ(answer_value(host.call("vantor_chat_lane_binding", folder_check_request({{"chatId", "t"}}))), bound) << bad.folder;
  }
  EXPECT_EQ(saved_bindings(), saved) << "the bindings file is unchanged";
}

TEST_F(LaneFolderChecksHost, RealFoldersBindByTheirCanonicalPath) {
  TestHostProcess& host = this->host();
  const fs::path other = base_ / "other";
  fs::create_directories(other / "sub");
  const Json writable_good = Json{{"folder", good_.string()}, {"isWritable", true}};

  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_bind", folder_check_request({{"chatId", "a"}, {"folder", good_}})))["main"],
            writable_good);
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_bind",
                                    folder_check_request({{"chatId", "b"}, {"folder", (base_ / "to-good").string()}})))["main"],
            writable_good)
      << "a link to a good folder binds the folder it leads to";
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_bind",
                                    folder_check_request({{"chatId", "c"}, {"folder", (other / "sub" / "..").string() + "/"}})))
                ["main"]["folder"],
            other.string());
  // Binding the same folder again under another spelling changes nothing.
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_bind",
                                    folder_check_request({{"chatId", "b"}, {"folder", good_.string() + "/"}})))["main"],
            writable_good);

  // A system folder may be attached read-only, and is kept by its real path.
  const Json attached = answer_value(host.call(
      "vantor_chat_lane_attach", folder_check_request({{"chatId", "a"}, {"folder", (base_ / "to-etc").string()},
                                          {"isWritable", false}})));
  EXPECT_EQ(attached["attached"], (Json::array({{{"folder", "/etc"}, {"isWritable", false}}})));
  // Detaching by the spelling it was attached with finds it.
  const Json detached = answer_value(host.call(
      "vantor_chat_lane_detach", folder_check_request({{"chatId", "a"}, {"folder", (base_ / "to-etc").string()}})));
  EXPECT_EQ(detached["attached"], Json::array());

  const Json adopted = answer_value(
      host.call("vantor_chat_lane_adopt_folder", folder_check_request({{"chatId", "c"}, {"folder", (base_ / "to-good").string()}})));
  EXPECT_EQ(adopted["main"], writable_good);

  const Json saved = saved_bindings();
  ASSERT_EQ(saved["bindings"].size(), 3u) << saved.dump();
  for (const Json& binding : saved["bindings"]) EXPECT_EQ(binding["main"], writable_good) << saved.dump();
}

TEST_F(LaneFolderChecksHost, RestoredBindingsThatNoLongerPassAreKept) {
  const Json stored = Json::parse(R"({"bindings":[
      {"chatId":"gone","main":{"folder":")" + (base_ / "deleted").string() + R"(","isWritable":true},"attached":[]},
      {"chatId":"rooted","main":{"folder":"/","isWritable":true},"attached":[{"folder":"/etc","isWritable":true}]}],
      "seatedSideByWindow":{},"layoutByWindow":{},"columnsByWindow":{}})");
  fs::create_directories(bindings_file().parent_path());
  std::ofstream(bindings_file()) << stored.dump();

  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_binding", folder_check_request({{"chatId", "gone"}}))),
            stored["bindings"][0]);
  EXPECT_EQ(answer_value(host.call("vantor_chat_lane_binding", folder_check_request({{"chatId", "rooted"}}))),
            stored["bindings"][1]);
  // A new bind rewrites the file; the restored bindings are still in it.
  answer_value(host.call("vantor_chat_lane_bind", folder_check_request({{"chatId", "new"}, {"folder", good_}})));
  const Json saved = saved_bindings();
  std::vector<std::string> chats;
  for (const Json& binding : saved["bindings"]) chats.push_back(binding["chatId"]);
  EXPECT_EQ(chats, (std::vector<std::string>{"gone", "new", "rooted"}));
}

}  // namespace
}  // namespace quorvex::commands
