// vantor_openai_compatible_models against a hostile endpoint, through the test host as the window
// calls it: a listing far past the reply limit ends with an error naming the limit while the host
// stays small, and a key the endpoint quotes back never reaches the answer.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "support/json.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"
#include "testing/host_test.h"
#include "testing/test_host_run.h"

namespace quorvex::commands {
namespace {

using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;

constexpr const char* kModelListCommand = "vantor_openai_compatible_models";
constexpr std::size_t kMib = std::size_t{1} << 20;

class ModelListLimitsHost : public testing::HostTest {};

// A host run once over a fixed input, on a temporary HOME of its own: its peak memory is read at the end.
TEST_F(ModelListLimitsHost, AHugeListingEndsAtTheLimitAndTheHostStaysSmall) {
  // A 300 MB listing, sent from one 1 MiB piece of entries for as long as the host reads.
  LocalHttpServer server;
  std::atomic<std::size_t> sent{0};
  server.route("GET", "/v1/models", [&sent](const RecordedRequest&, HttpResponseWriter& out) {
    std::string piece;
    while (piece.size() < kMib) piece += R"({"id":"vendor/model-with-a-long-name","object":"model"},)";
    out.set_header("Content-Type", "application/json");
    out.write(R"({"object":"list","data":[)");
    for (std::size_t written = 0; written < 300 * kMib && !out.client_gone(); written += piece.size()) {
      out.write(piece);
      if (!out.client_gone()) sent += piece.size();
    }
    out.write(R"({"id":"last"}]})");
  });

  const Json call = {{"id", 1}, {"command", kModelListCommand}, {"args", {{"endpoint", server.url("/v1")}}}};
  const testing::ChildResult run = testing::run_test_host({call.dump()});
  server.stop();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Json answer = Json::parse(run.out.substr(0, run.out.find('\n')));
  EXPECT_EQ(answer, (Json{{"id", 1},
                          {"ok", false},
                          {"error", "vantor.provider_body:response body exceeds the limit of 32 MiB"}}));
  EXPECT_LT(sent.load(), 100 * kMib);
  // The listing is never held whole: the host's peak stays far below the 300 MB it was offered.
  ASSERT_GT(run.peak_resident_kib, 0);
  EXPECT_LT(run.peak_resident_kib, 200 * 1024) << "peak " << run.peak_resident_kib << " KiB";
}

TEST_F(ModelListLimitsHost, AKeyQuotedBackIsMasked) {
  testing::LocalLlmProvider provider;
  const std::string key = "sk-live-quoted-back-7731";
  provider.set_models_reply(
      401, R"({"error":{"message":"Incorrect API key provided: )" + std::string(testing::kKeyPlaceholder) + R"("}})");
  testing::TestHostProcess& host = this->host();
  const std::string error =
      testing::answer_error(host.call(kModelListCommand, Json{{"endpoint", provider.chat_url()}, {"apiKey", key}}));
  EXPECT_EQ(error, "Incorrect API key provided: [redacted]");
  ASSERT_EQ(provider.models_requests().size(), 1u);
  EXPECT_EQ(provider.models_requests()[0].header("Authorization"), "Bearer " + key);
  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  EXPECT_EQ(exit.err.find(key), std::string::npos);
}

}  // namespace
}  // namespace quorvex::commands
