// The sent-message event as the analytics service receives it, against a local service on
// 127.0.0.1: its fields, its date in UTC, and the one line a refused event prints.
#include "analytics/message_sent_event.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <condition_variable>
#include <memory>
#include <optional>
#include <string>

#include "analytics/report_post.h"
#include "support/json.h"
#include "testing/env_guard.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::analytics {
namespace {

using namespace std::chrono_literals;

// 2026-12-31T23:59:59.987Z, a moment before midnight UTC.
const std::chrono::system_clock::time_point kLastMomentOfTheYear =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 31} + 23h + 59min + 59s + 987ms;

Json expected_event(const Json& install_id, bool had_key) {
  return Json{{"eventType", "desktop_message_sent"},
              {"clientCreatedAt", "2026-12-31T23:59:59.987Z"},
              {"day", "2026-12-31"},
              {"identity",
               {{"anonymousInstallId", nullptr},
                {"desktopInstallId", install_id},
                {"accountUserId", nullptr},
                {"activeKeyHash", nullptr},
                {"userClass", kUserClass},
                {"hasOpenRouterKey", had_key}}},
              {"app",
               {{"platform", "linux"},
                {"workspaceMode", "local"},
                {"hasWorkspace", true},
                {"appSurface", kAppSurface},
                {"desktopVersion", "1.2.3"}}}};
}

// What `act` printed on standard error.
std::string printed(const std::function<void()>& act) {
  ::testing::internal::CaptureStderr();
  act();
  return ::testing::internal::GetCapturedStderr();
}

class MessageSentReport : public ::testing::Test {
 protected:
  MessageSentReport() {
    service_.route("POST", "/api/analytics/event", [this](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      std::unique_lock<std::mutex> lock(mutex_);
      opened_.wait(lock, [this] { return open_; });
      out.respond(status_, reply_);
    });
  }

  // The service holds each request until released.
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

  std::string url() const { return service_.url("/api/analytics/event"); }

  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = true;
  int status_ = 204;
  std::string reply_;
  testing::LocalHttpServer service_;
};

TEST_F(MessageSentReport, SaysTheInstallVersionPlatformAndWhetherThereWasAKeyNeverTheKey) {
  testing::TempDir data;
  auto identity = std::make_shared<system::InstallIdentity>(data.path());
  const std::string install_id = *identity->id();
  MessageSentReporter reporter(url(), "1.2.3", identity, [] { return kLastMomentOfTheYear; });

  EXPECT_EQ(printed([&] { reporter.send(true); }), "");
  const testing::RecordedRequest sent = service_.requests().at(0);
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(Json::parse(sent.body), expected_event(install_id, true));
  // Keys in the order of the record.
  EXPECT_EQ(sent.body.find("{\"eventType\":"), 0u) << sent.body;
  EXPECT_LT(sent.body.find("\"identity\""), sent.body.find("\"app\"")) << sent.body;

  EXPECT_EQ(printed([&] { reporter.send(false); }), "");
  EXPECT_EQ(Json::parse(service_.requests().at(1).body), expected_event(install_id, false));
}

TEST_F(MessageSentReport, IsSentWithoutAnInstallIdWhenThereIsNone) {
  testing::TempDir data;
  const std::filesystem::path not_a_folder = data.path() / "file";
  { std::ofstream(not_a_folder) << "x"; }
  const struct {
    const char* why;
    std::shared_ptr<system::InstallIdentity> identity;
  } cases[] = {
      {"no data folder", nullptr},
      {"an id that cannot be made", std::make_shared<system::InstallIdentity>(not_a_folder / "inside")},
  };
  std::size_t arrivals = 0;
  for (const auto& c : cases) {
    MessageSentReporter reporter(url(), "1.2.3", c.identity, [] { return kLastMomentOfTheYear; });
    EXPECT_EQ(printed([&] { reporter.send(false); }), "") << c.why;
    ASSERT_EQ(service_.requests().size(), ++arrivals) << c.why;
    EXPECT_EQ(Json::parse(service_.requests().back().body), expected_event(nullptr, false)) << c.why;
  }
}

TEST_F(MessageSentReport, ARefusedEventPrintsTheStatusAndTheStartOfTheReplyOnly) {
  status_ = 500;
  reply_ = std::string(200, 'a') + std::string(800, 'b');
  MessageSentReporter reporter(url(), "1.2.3", nullptr);
  EXPECT_EQ(printed([&] { reporter.send(true); }),
            "[analytics] desktop message_sent not recorded: 500 Internal Server Error: " + std::string(200, 'a') +
                std::string(40, 'b') + "\n");

  status_ = 503;
  reply_ = "";
  EXPECT_EQ(printed([&] { reporter.send(true); }),
            "[analytics] desktop message_sent not recorded: 503 Service Unavailable: \n");
}

TEST_F(MessageSentReport, IsPostedInTheBackgroundWhileTheCallerGoesOn) {
  hold();
  status_ = 500;
  MessageSentReporter reporter(url(), "1.2.3", nullptr);
  const std::string line = printed([&] {
    runtime::Runtime runtime(runtime::RuntimeOptions{1, 1});
    reporter.report(runtime, false);  // returns while the service has not answered
    EXPECT_TRUE(testing::eventually([&] { return service_.request_count("/api/analytics/event") == 1; }));
    release();
    // The runtime's end joins the job that reads the reply and prints.
  });
  EXPECT_EQ(line, "[analytics] desktop message_sent not recorded: 500 Internal Server Error: \n");
}

TEST(MessageSentEvent, AnUnreachableServiceIsWordedByTheSendingError) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/api/analytics/event";
  std::optional<std::string> failure =
      post_message_sent_event(url, message_sent_event(MessageSent{}, kLastMomentOfTheYear));
  ASSERT_TRUE(failure.has_value());
  // The sending error's own text, not a status line ("<code> <reason>: ...").
  ASSERT_FALSE(failure->empty());
  EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(failure->front()))) << *failure;
}

TEST(MessageSentEvent, ItsDayIsTheUtcDateWhateverTheLocalZone) {
  testing::EnvGuard env;
  for (const char* zone : {"UTC0", "AAA-14", "BBB12"}) {  // UTC, fourteen hours ahead, twelve behind
    env.set("TZ", std::string(zone));
    ::tzset();
    const OrderedJson event = message_sent_event(MessageSent{}, kLastMomentOfTheYear);
    EXPECT_EQ(event["day"], "2026-12-31") << zone;
    EXPECT_EQ(event["clientCreatedAt"], "2026-12-31T23:59:59.987Z") << zone;
    EXPECT_EQ(message_sent_event(MessageSent{}, kLastMomentOfTheYear + 13ms)["day"], "2027-01-01") << zone;
  }
  env.set("TZ", std::nullopt);
  ::tzset();
}

TEST(MessageSentEvent, WithoutAServiceNothingIsSent) {
  MessageSentReporter reporter(std::nullopt, "1.2.3", nullptr);
  EXPECT_FALSE(reporter.enabled());
  EXPECT_EQ(printed([&] { reporter.send(true); }), "");
}

}  // namespace
}  // namespace quorvex::analytics
