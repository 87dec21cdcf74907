// vantor_openai_compatible_models end to end: the test host lists the models of a scripted
// OpenAI-compatible endpoint on 127.0.0.1. (The host's answers are read back as values, so member
// order is checked where the entry is written, not here.)

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/json.h"
#include "testing/local_http_server.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::answer_error;
using testing::answer_value;
using testing::TestHostProcess;

constexpr const char* kCommand = "vantor_openai_compatible_models";

class ModelListCommandHost : public testing::HostTest {};

void serve(LocalHttpServer& server, const std::string& path, int status, std::string body,
           std::string type = "application/json") {
  server.route("GET", path, [status, body, type](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(status, body, type);
  });
}

TEST_F(ModelListCommandHost, ListsEveryProviderShape) {
  LocalHttpServer server;
  serve(server, "/data/v1/models", 200,
        R"({"object":"list","data":[
             {"id":"z-model","name":"Zed","context_length":"8192","pricing":{"prompt":"0.000001","completion":"0.000002"}},
             {"id":"A-model","top_provider":{"context_length":128000}},
             {"id":"  ","name":"skipped"}]})");
  serve(server, "/shape/models/v1/models", 200, R"({"models":[{"name":"only-name","max_input_tokens":512}]})");
  serve(server, "/bare/v1/models", 200, R"([{"id":"b","display_name":"Bee"},{"id":"a"}])");
  TestHostProcess& host = this->host();

  const Json data = answer_value(host.call(kCommand, Json{{"endpoint", server.url("/data/v1/chat/completions/")}}));
  EXPECT_EQ(data, Json::parse(
            R"([{"value":"A-model","label":"A-model","contextLength":128000.0},)"
            R"({"value":"z-model","label":"Zed","contextLength":8192.0,"promptPrice":1e-06,"completionPrice":2e-06}])"));

  const Json models = answer_value(host.call(kCommand, Json{{"endpoint", server.url("/shape/models/v1/responses")}}));
  EXPECT_EQ(models, Json::parse(R"([{"value":"only-name","label":"only-name","contextLength":512.0}])"));

  const Json bare = answer_value(host.call(kCommand, Json{{"endpoint", server.url("/bare/v1")}}));
  EXPECT_EQ(bare, Json::parse(
            R"([{"value":"a","label":"a","contextLength":null},{"value":"b","label":"Bee","contextLength":null}])"));
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(ModelListCommandHost, KeyAndExplicitListingUrl) {
  LocalHttpServer server;
  serve(server, "/custom/list", 200, R"({"data":[]})");
  serve(server, "/v1/models", 200, R"({"data":[]})");
  TestHostProcess& host = this->host();

  EXPECT_EQ(answer_value(host.call(kCommand, Json{{"endpoint", server.url("/ignored/v1")},
                                              {"apiKey", "  sk-test  "},
                                              {"modelsEndpoint", server.url("/custom/list/")}})),
            Json::array());
  EXPECT_EQ(answer_value(host.call(kCommand, Json{{"endpoint", server.url("/v1")}, {"apiKey", "   "}})), Json::array());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/custom/list");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[1].path, "/v1/models");
  EXPECT_EQ(requests[1].header("Authorization"), "");

  // Neither URL: an empty list, nothing sent.
  EXPECT_EQ(answer_value(host.call(kCommand, Json::object())), Json::array());
  EXPECT_EQ(answer_value(host.call(kCommand, Json{{"endpoint", " "}, {"modelsEndpoint", nullptr}})), Json::array());
  EXPECT_EQ(server.requests().size(), 2u);

  EXPECT_EQ(answer_error(host.call(kCommand, Json{{"endpoint", 5}})).rfind("invalid args `endpoint` for command", 0), 0u);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(ModelListCommandHost, FailuresBecomeMessages) {
  LocalHttpServer server;
  serve(server, "/denied/models", 401, R"({"error":{"message":"  Invalid API key.  "}})");
  serve(server, "/broken/models", 500, "<html>oops</html>", "text/html");
  serve(server, "/text/models", 200, "hello", "text/plain");
  TestHostProcess& host = this->host();

  EXPECT_EQ(answer_error(host.call(kCommand, Json{{"endpoint", server.url("/denied")}, {"apiKey", "sk-secret"}})),
            "Invalid API key.");
  EXPECT_EQ(answer_error(host.call(kCommand, Json{{"endpoint", server.url("/broken")}})),
            "Provider rejected the connection test (500 Internal Server Error).");
  EXPECT_EQ(answer_error(host.call(kCommand, Json{{"endpoint", server.url("/text")}})),
            "Provider returned a non-JSON model catalog.");

  const std::string dead = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/v1";
  const std::string unreachable = answer_error(host.call(kCommand, Json{{"endpoint", dead}, {"apiKey", "sk-secret"}}));
  EXPECT_EQ(unreachable.rfind("vantor.provider_connect:", 0), 0u) << unreachable;
  EXPECT_EQ(unreachable.find("sk-secret"), std::string::npos);

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0);
  EXPECT_EQ(exit.err.find("sk-secret"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::commands
