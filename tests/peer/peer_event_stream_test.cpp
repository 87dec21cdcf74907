// The peer event stream on a real HTTP server over 127.0.0.1, read with curl: a peer that falls
// behind is told how many events it lost and then reads on in order, and a peer that goes away
// leaves no subscription behind.
#include "peer/peer_event_stream.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "peer/peer_connection.h"
#include "peer/core/peer_controller.h"
#include "runtime/runtime.h"
#include "testing/peer_client.h"
#include "testing/streaming_child.h"

namespace quorvex::peer {
namespace {

using namespace std::chrono_literals;
using testing::StreamingChild;

constexpr const char* kStreamToken = "stream-test-token";

// A peer server's request handler over a controller of the test's own, at a port the system picks.
class ServedPeerStream {
 public:
  ServedPeerStream() {
    auto bound = net::HttpServer::bind_first_free(runtime_, "127.0.0.1", 0, 0);
    if (!bound) throw std::runtime_error(bound.error());
    server_ = std::move(*bound);
    base_url_ = "http://127.0.0.1:" + std::to_string(server_->port());
    auto serving = std::make_shared<const PeerServing>(PeerServing{nullptr, controller_, kStreamToken, base_url_, server_->port()});
    auto serve = [this, serving]() -> runtime::Task<void> {
      auto handler = [serving](net::HttpRequest request, net::HttpResponder& respond) -> runtime::Task<void> {
        return handle_peer_request(serving, std::move(request), respond);
      };
      co_await server_->serve(stop_, std::move(handler));
      served_.set_value();
    };
    runtime_.spawn(std::move(serve));
  }
  ~ServedPeerStream() {
    stop();
    runtime_.shutdown();
  }

  PeerController& controller() { return *controller_; }
  std::string events_url() const { return base_url_ + "/v1/events"; }
  bool stop() {
    stop_.cancel();
    return served_future_.wait_for(10s) == std::future_status::ready;
  }

 private:
  runtime::Runtime runtime_{runtime::RuntimeOptions{4, 2}};
  std::shared_ptr<PeerController> controller_ = std::make_shared<PeerController>();
  std::unique_ptr<net::HttpServer> server_;
  std::string base_url_;
  runtime::CancellationToken stop_;
  std::promise<void> served_;
  std::future<void> served_future_ = served_.get_future();
};

template <class Predicate>
bool comes_true(Predicate predicate, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(PeerEventStream, APeerThatFellBehindIsToldWhatItMissedAndReadsOnInOrder) {
  ServedPeerStream served;
  StreamingChild peer("curl", testing::event_stream_args(served.events_url(), kStreamToken));
  ASSERT_TRUE(peer.wait_for_output("\"type\":\"peer_ready\"")) << peer.errors();
  ASSERT_TRUE(comes_true([&] { return served.controller().subscriber_count() == 1; }));

  // The peer stops reading; the events, more than the connection's buffers can hold at their
  // largest (64 MB against the system's 32 MB of receive and 4 MB of send buffer), pile up behind the
  // stream's blocked write until the channel has dropped some of them.
  ASSERT_EQ(::kill(peer.pid(), SIGSTOP), 0);
  constexpr int kEvents = 1000;
  const std::string padding(64 * 1024, 'x');
  for (int n = 0; n < kEvents; ++n) served.controller().publish(Json{{"n", n}, {"padding", padding}});
  served.controller().publish(Json{{"type", "end"}});
  ASSERT_EQ(::kill(peer.pid(), SIGCONT), 0);
  ASSERT_TRUE(peer.wait_for_output("data: {\"type\":\"end\"}\n\n", 60s)) << peer.errors();

  const std::string out = peer.output();
  std::uint64_t missed = 0;
  int received = 0;
  int last = -1;
  bool in_order = true;
  std::size_t at = 0;
  while ((at = out.find("data: ", at)) != std::string::npos) {
    const std::size_t end = out.find("\n\n", at);
    ASSERT_NE(end, std::string::npos);
    const Json event = Json::parse(out.substr(at + 6, end - at - 6));
    at = end + 2;
    if (event.contains("n")) {
      const int n = event["n"].get<int>();
      in_order = in_order && n > last;
      last = n;
      ++received;
    } else if (event.value("type", "") == "events_lagged") {
      ASSERT_EQ(event.size(), 2u) << event.dump();
      missed += event["missed"].get<std::uint64_t>();
    }
  }
  EXPECT_GT(missed, 0u) << "the peer never fell behind";
  EXPECT_TRUE(in_order);
  EXPECT_EQ(received + missed, static_cast<std::uint64_t>(kEvents));
  EXPECT_EQ(last, kEvents - 1) << "the newest events are kept";
}

TEST(PeerEventStream, APeerThatGoesAwayLeavesNoSubscription) {
  ServedPeerStream served;
  {
    StreamingChild peer("curl", testing::event_stream_args(served.events_url(), kStreamToken));
    ASSERT_TRUE(peer.wait_for_output("\"type\":\"peer_ready\"")) << peer.errors();
    ASSERT_TRUE(comes_true([&] { return served.controller().subscriber_count() == 1; }));
  }
  EXPECT_TRUE(comes_true([&] { return served.controller().subscriber_count() == 0; }));
}

TEST(PeerEventStream, EndsWhenTheServerStops) {
  ServedPeerStream served;
  StreamingChild peer("curl", testing::event_stream_args(served.events_url(), kStreamToken));
  ASSERT_TRUE(peer.wait_for_output("\"type\":\"peer_ready\"")) << peer.errors();
  ASSERT_TRUE(served.stop());
  EXPECT_TRUE(peer.wait_for_end());
  EXPECT_TRUE(comes_true([&] { return served.controller().subscriber_count() == 0; }));
}

}  // namespace
}  // namespace quorvex::peer
