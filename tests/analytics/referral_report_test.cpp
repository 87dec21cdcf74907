// The referral report as the referral service receives it, against a local service on 127.0.0.1:
// the install id and the sign-in token, to that service only, and the line a failure prints, which
// never holds the token.
#include "analytics/referral_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/json.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::analytics {
namespace {

constexpr const char* kPath = "/api/desktop/referral-qualify";
constexpr const char* kToken = "eyJ-sign-in-token.0123456789";

class ReferralReport : public ::testing::Test {
 protected:
  ReferralReport() : identity_(std::make_shared<system::InstallIdentity>(data_.path())) {
    service_.route("POST", kPath, [this](const testing::RecordedRequest&, testing::HttpResponseWriter& out) {
      out.respond(status_, reply_);
    });
  }

  // What `act` printed on standard error.
  static std::string printed(const std::function<void()>& act) {
    ::testing::internal::CaptureStderr();
    act();
    return ::testing::internal::GetCapturedStderr();
  }

  std::string url() const { return service_.url(kPath); }

  testing::TempDir data_;
  std::shared_ptr<system::InstallIdentity> identity_;
  testing::LocalHttpServer service_;
  int status_ = 200;
  std::string reply_ = "{}";
};

TEST_F(ReferralReport, PostsTheInstallIdAndTheTrimmedTokenAsBodyAndBearer) {
  ReferralReporter reporter(url(), identity_);
  const std::string line = printed([&] {
    runtime::Runtime runtime(runtime::RuntimeOptions{1, 1});
    reporter.report(runtime, std::string("  ") + kToken + "\n");
    EXPECT_TRUE(testing::eventually([&] { return service_.request_count(kPath) == 1; }));
  });
  EXPECT_EQ(line, "");
  const testing::RecordedRequest sent = service_.requests().at(0);
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.header("authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(sent.body, R"({"desktopInstallId":")" + *identity_->id() + R"(","idToken":")" + kToken + R"("})");
}

TEST_F(ReferralReport, AFailurePrintsTheStatusAndNeverTheToken) {
  ReferralReporter reporter(url(), identity_);
  status_ = 401;
  reply_ = "";
  EXPECT_EQ(printed([&] { reporter.send(kToken); }), "[desktop-install] referral qualify failed: 401 Unauthorized: \n");

  // A service that quotes the token back has it blotted out of the line.
  status_ = 403;
  reply_ = std::string("token ") + kToken + " is not allowed";
  EXPECT_EQ(printed([&] { reporter.send(kToken); }),
            "[desktop-install] referral qualify failed: 403 Forbidden: token [token] is not allowed\n");

  const std::string unreachable = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + kPath;
  const std::string line = printed([&] { ReferralReporter(unreachable, identity_).send(kToken); });
  EXPECT_EQ(line.rfind("[desktop-install] referral qualify failed: ", 0), 0u) << line;
  EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(ReferralReport, ABlankTokenOrNoServiceSendsNothing) {
  const ReferralReporter reporter(url(), identity_);
  EXPECT_EQ(printed([&] { reporter.send(" \t "); }), "");
  EXPECT_EQ(printed([&] { reporter.send(""); }), "");
  ReferralReporter off(std::nullopt, identity_);
  EXPECT_FALSE(off.enabled());
  EXPECT_EQ(printed([&] { off.send(kToken); }), "");
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(ReferralReport, WithoutAnInstallIdItSaysWhyAndSendsNothing) {
  const std::filesystem::path not_a_folder = data_.path() / "file";
  { std::ofstream(not_a_folder) << "x"; }
  const std::string no_data = printed([&] { ReferralReporter(url(), nullptr).send(kToken); });
  EXPECT_EQ(no_data.rfind("[desktop-install] ", 0), 0u) << no_data;
  const ReferralReporter unmade_id(url(), std::make_shared<system::InstallIdentity>(not_a_folder / "inside"));
  const std::string unmade = printed([&] { unmade_id.send(kToken); });
  EXPECT_EQ(unmade.rfind("[desktop-install] ", 0), 0u) << unmade;
  EXPECT_EQ(unmade.find("referral qualify failed"), std::string::npos) << unmade;
  EXPECT_EQ(unmade.find(kToken), std::string::npos) << unmade;
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace quorvex::analytics
