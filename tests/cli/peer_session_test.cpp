#include "cli/peer_session.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::cli {
namespace {

constexpr const char* kSessionToken = "3f2a1c9e-5b7d-4e21-9a0f-6c8d2b1e4f70";

TEST(PeerSessionDocument, ReadsTheTokenAndTheAddress) {
  const struct {
    const char* document;
    std::optional<PeerSession> expected;
  } cases[] = {
      {R"({"baseUrl":"http://127.0.0.1:17834","port":17834,"token":" T ","version":1})",
       PeerSession{"T", "http://127.0.0.1:17834"}},
      // Without an address it is built from the port, but only inside the peer's range.
      {R"({"port":17850,"token":"T"})", PeerSession{"T", "http://127.0.0.1:17850"}},
      {R"({"baseUrl":"  ","port":17834,"token":"T"})", PeerSession{"T", "http://127.0.0.1:17834"}},
      {R"({"port":17851,"token":"T"})", std::nullopt},
      {R"({"port":17833,"token":"T"})", std::nullopt},
      {R"({"port":17840.5,"token":"T"})", std::nullopt},
      {R"({"port":"17840","token":"T"})", std::nullopt},
      {R"({"base_url":"http://127.0.0.1:40001","token":"T"})", PeerSession{"T", "http://127.0.0.1:40001"}},
      {R"({"baseUrl":"http://127.0.0.1:40001","base_url":"http://127.0.0.1:40002","token":"T"})",
       PeerSession{"T", "http://127.0.0.1:40001"}},
      {R"({"baseUrl":"http://localhost:40001/","token":"T"})", PeerSession{"T", "http://localhost:40001"}},
      {R"({"baseUrl":"http://[::1]:40001","token":"T"})", PeerSession{"T", "http://[::1]:40001"}},
      // The token must be a non-blank string.
      {R"({"baseUrl":"http://127.0.0.1:17834","token":"   "})", std::nullopt},
      {R"({"baseUrl":"http://127.0.0.1:17834","token":42})", std::nullopt},
      {R"({"baseUrl":"http://127.0.0.1:17834"})", std::nullopt},
      // The token goes to a plain-http peer of this computer and nowhere else.
      {R"({"baseUrl":"http://203.0.113.9:17834","token":"T"})", std::nullopt},
      {R"({"baseUrl":"https://127.0.0.1:17834","token":"T"})", std::nullopt},
      {R"({"baseUrl":"http://127.0.0.1.example.com:17834","token":"T"})", std::nullopt},
      {R"({"baseUrl":"http://user@127.0.0.1:17834","token":"T"})", std::nullopt},
      {R"({"baseUrl":"http://127.0.0.1:17834/v2","token":"T"})", std::nullopt},
      {R"({"baseUrl":"http://127.0.0.1","token":"T"})", std::nullopt},
      {R"([1,2])", std::nullopt},
      {R"("text")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(peer_session_from_document(Json::parse(c.document)), c.expected) << c.document;
  }
}

class CliPeerSessionFile : public ::testing::Test {
 protected:
  void write(const std::string& text, mode_t mode = 0600) {
    testing::write_text(file_, text);
    ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
  }
  testing::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "peer-session.json";
};

TEST_F(CliPeerSessionFile, ReadsTheFileThePeerServerWrites) {
  write(std::string("{\n  \"baseUrl\": \"http://127.0.0.1:17834\",\n  \"port\": 17834,\n  \"token\": \"") + kSessionToken +
        "\",\n  \"version\": 1\n}");
  EXPECT_EQ(read_peer_session(file_), (PeerSession{kSessionToken, "http://127.0.0.1:17834"}));
}

TEST_F(CliPeerSessionFile, CountsAnythingButAnOwnPrivateJsonFileAsNoSession) {
  EXPECT_EQ(read_peer_session(file_), std::nullopt) << "missing";
  EXPECT_EQ(read_peer_session({}), std::nullopt) << "no configuration folder";
  write("not json");
  EXPECT_EQ(read_peer_session(file_), std::nullopt) << "not JSON";
  write("");
  EXPECT_EQ(read_peer_session(file_), std::nullopt) << "empty";
  const std::string session = R"({"baseUrl":"http://127.0.0.1:17834","token":"T"})";
  write(session, 0620);
  EXPECT_EQ(read_peer_session(file_), std::nullopt) << "others may write it";
  write(session, 0000);
  if (::geteuid() != 0) {
    EXPECT_EQ(read_peer_session(file_), std::nullopt) << "unreadable";
  }
  write(session + std::string(70 * 1024, ' '));
  EXPECT_EQ(read_peer_session(file_), std::nullopt) << "far too large";
  std::filesystem::create_directory(dir_.path() / "folder");
  EXPECT_EQ(read_peer_session(dir_.path() / "folder"), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace quorvex::cli
