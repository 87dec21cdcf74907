#include "plugins/deep_link/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

#include "plugins/deep_link/received_links.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins::deep_link {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kChannelSchemes{"quorvex"};

using Received = quorvex::testing::ReceivedLinks;

// A bound socket nobody listens on any more, as a crashed instance leaves it.
void leave_stale_socket(const fs::path& path) {
  fs::create_directories(path.parent_path());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  ASSERT_TRUE(fs::exists(path));
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  testing::TempDir temp;
  fs::path socket = temp.path() / "run" / "deep-link.sock";
  Received received;
};

TEST_F(InstanceChannelTest, HandsLinksFromALaterStartToTheListener) {
  auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_TRUE(listener.ok()) << listener.error();
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://app?x=1", "quorvex://app?y=2"}));
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://second"}));
  auto batches = received.wait_for(2);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], (std::vector<std::string>{"quorvex://app?x=1", "quorvex://app?y=2"}));
  EXPECT_EQ(batches[1], (std::vector<std::string>{"quorvex://second"}));

  struct stat info{};
  ASSERT_EQ(::stat(socket.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(InstanceChannelTest, PassesOnlyLinksOfTheConfiguredSchemes) {
  auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_TRUE(listener.ok()) << listener.error();
  EXPECT_TRUE(send_deep_links(socket, {"file:///etc/passwd", "quorvex://ok", "javascript:alert(1)"}));
  EXPECT_TRUE(send_deep_links(socket, {"https://elsewhere"}));  // nothing of ours: nothing handed on
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://last"}));
  auto batches = received.wait_for(2);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], (std::vector<std::string>{"quorvex://ok"}));
  EXPECT_EQ(batches[1], (std::vector<std::string>{"quorvex://last"}));
}

TEST_F(InstanceChannelTest, ShrugsOffGarbageOnTheSocket) {
  auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_TRUE(listener.ok()) << listener.error();
  for (const std::string message : {"not json", "[\"quorvex://x\"]", "{\"urls\": \"quorvex://x\"}",
                                    "{\"urls\": [1, null, {\"a\": 1}]}"}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    ::shutdown(fd, SHUT_WR);
    char buffer[16];
    (void)::recv(fd, buffer, sizeof(buffer), 0);
    ::close(fd);
  }
  // Still serving afterwards, and nothing of the garbage was handed on.
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://after"}));
  auto batches = received.wait_for(1);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0], (std::vector<std::string>{"quorvex://after"}));
}

TEST_F(InstanceChannelTest, ReplacesAStaleSocket) {
  leave_stale_socket(socket);
  EXPECT_FALSE(send_deep_links(socket, {"quorvex://nobody"}));
  auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_TRUE(listener.ok()) << listener.error();
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://fresh"}));
  EXPECT_EQ(received.wait_for(1).size(), 1u);
}

TEST_F(InstanceChannelTest, ASecondListenerDefersToTheFirst) {
  auto first = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = DeepLinkListener::start(socket, kChannelSchemes, [](std::vector<std::string>) {});
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("another instance"), std::string::npos) << second.error();
  EXPECT_TRUE(send_deep_links(socket, {"quorvex://still-first"}));
  EXPECT_EQ(received.wait_for(1).size(), 1u);
}

TEST_F(InstanceChannelTest, NeverRemovesSomethingThatIsNotASocket) {
  fs::create_directories(socket.parent_path());
  { std::ofstream(socket) << "precious"; }
  auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
  ASSERT_FALSE(listener.ok());
  EXPECT_TRUE(fs::is_regular_file(socket));
}

TEST_F(InstanceChannelTest, RemovesItsSocketWhenItStops) {
  {
    auto listener = DeepLinkListener::start(socket, kChannelSchemes, received.handler());
    ASSERT_TRUE(listener.ok()) << listener.error();
    EXPECT_TRUE(fs::exists(socket));
  }
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(send_deep_links(socket, {"quorvex://gone"}));
}

}  // namespace
}  // namespace quorvex::plugins::deep_link
