#include "peer/core/peer_session_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "peer/core/peer_controller.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::peer {
namespace {

namespace fs = std::filesystem;
using testing::read_text;

class PeerSessionFile : public ::testing::Test {
 protected:
  fs::path config() const { return dir_.path() / "config" / "Quorvex"; }
  fs::path file() const { return config() / "peer-session.json"; }

  testing::TempDir dir_;
};

TEST_F(PeerSessionFile, WrittenPrettyAndPrivate) {
  ASSERT_TRUE(write_peer_session_file(config(), 17834, "tok-1").ok());
  EXPECT_EQ(read_text(file()),
            "{\n  \"baseUrl\": \"http://127.0.0.1:17834\",\n  \"port\": 17834,\n  \"token\": \"tok-1\",\n"
            "  \"version\": 1\n}");
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PeerSessionFile, LaterStartReplacesTheFileAndStaysPrivate) {
  ASSERT_TRUE(write_peer_session_file(config(), 17834, "tok-1").ok());
  ::chmod(file().c_str(), 0644);
  ASSERT_TRUE(write_peer_session_file(config(), 17835, "tok-2").ok());
  EXPECT_NE(read_text(file()).find("\"tok-2\""), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<fs::path> entries(fs::directory_iterator(file().parent_path()), fs::directory_iterator{});
  EXPECT_EQ(entries.size(), 1u) << "no temporary file is left behind";
}

TEST_F(PeerSessionFile, RemovedOnlyByItsOwner) {
  ASSERT_TRUE(write_peer_session_file(config(), 17834, "older").ok());
  ASSERT_TRUE(write_peer_session_file(config(), 17835, "newer").ok());

  remove_peer_session_file_if_owned(config(), "older");
  EXPECT_TRUE(fs::exists(file())) << "an older instance must not delete the newer one's file";
  remove_peer_session_file_if_owned(config(), "");
  EXPECT_TRUE(fs::exists(file()));
  remove_peer_session_file_if_owned(config(), "newer");
  EXPECT_FALSE(fs::exists(file()));
  remove_peer_session_file_if_owned(config(), "newer");  // nothing there: no error
}

TEST_F(PeerSessionFile, ControllerCleanupStopsTheServerAndRemovesItsOwnFile) {
  ASSERT_TRUE(write_peer_session_file(config(), 17834, "mine").ok());
  peer::PeerController controller(config());
  runtime::CancellationToken stop;
  controller.set_stop_signal(stop);

  controller.cleanup();  // not started yet: no token, nothing deleted
  EXPECT_TRUE(stop.is_cancelled());
  EXPECT_TRUE(fs::exists(file()));

  controller.set_session_token("mine");
  controller.cleanup();
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace quorvex::peer
