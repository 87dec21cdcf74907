#include "llm/model_list_fetch.h"

#include <gtest/gtest.h>

#include "testing/local_http_server.h"

namespace quorvex::llm {
namespace {

using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

void serve_json(LocalHttpServer& server, const std::string& path, int status, std::string body) {
  server.route("GET", path, [status, body](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(status, body, "application/json");
  });
}

ModelListFetchOptions options(std::string host = "") {
  ModelListFetchOptions out;
  out.start_timeout = std::chrono::milliseconds(5'000);
  out.owner_catalog_host = std::move(host);
  return out;
}

TEST(LlmModelListFetch, ListingUrl) {
  EXPECT_EQ(model_list_url({"http://h/v1/chat/completions/", {}, {}}), "http://h/v1/models");
  EXPECT_EQ(model_list_url({"http://h/v1", {}, std::string(" http://h/list/ ")}), "http://h/list");
  EXPECT_EQ(model_list_url({"http://h/v1", {}, std::string(" / ")}), "http://h/v1/models");
  EXPECT_EQ(model_list_url({{}, {}, {}}), std::nullopt);
  EXPECT_EQ(model_list_url({std::string(" "), {}, std::string("")}), std::nullopt);
}

TEST(LlmModelListFetch, NoUrlSendsNothing) {
  auto listed = fetch_model_catalog({}, options());
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->empty());
}

TEST(LlmModelListFetch, OptionsFollowTheEndpoint) {
  EXPECT_EQ(model_list_fetch_options({std::string("http://localhost:1/v1"), {}, {}}).start_timeout,
            std::chrono::seconds(60));
  EXPECT_EQ(model_list_fetch_options({{}, {}, std::string("http://localhost:1/v1/models")}).start_timeout,
            std::chrono::seconds(20));
}

TEST(LlmModelListFetch, StallBeyondTheStartTimeout) {
  LocalHttpServer server;
  server.route("GET", "/v1/models", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.pause(std::chrono::seconds(10));  // cut short when the server stops
    out.respond(200, "[]", "application/json");
  });
  ModelListFetchOptions short_wait = options();
  short_wait.start_timeout = std::chrono::milliseconds(100);
  auto listed = fetch_model_catalog({server.url("/v1"), {}, {}}, short_wait);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "OpenAI-compatible endpoint did not respond within 0s.");
  server.stop();
  EXPECT_EQ(model_list_start_timeout_message(std::chrono::seconds(20)),
            "OpenAI-compatible endpoint did not respond within 20s.");
}

TEST(LlmModelListFetch, SlowBodyAfterTheHeadIsNotCut) {
  LocalHttpServer server;
  server.route("GET", "/v1/models", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "application/json");
    out.write(R"({"data":[)");
    out.pause(std::chrono::milliseconds(300));
    out.write(R"({"id":"late"}]})");
  });
  ModelListFetchOptions short_wait = options();
  short_wait.start_timeout = std::chrono::milliseconds(150);
  auto listed = fetch_model_catalog({server.url("/v1"), {}, {}}, short_wait);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].value, "late");
}

TEST(LlmModelListFetch, UnreachableEndpointIsAConnectFailure) {
  const std::string url = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/v1";
  auto listed = fetch_model_catalog({url, std::string("secret-key"), {}}, options());
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().rfind("vantor.provider_connect:", 0), 0u) << listed.error();
  EXPECT_EQ(listed.error().find("secret-key"), std::string::npos);
}

TEST(LlmModelListFetch, OwnerCatalogsCompleteMissingPrices) {
  LocalHttpServer server;
  serve_json(server, "/v1/models", 200,
             R"({"data":[{"id":"acme/fast","owned_by":"acme"},{"id":"beta/big","owned_by":"beta"},
                         {"id":"gone/x","owned_by":"gone"}]})");
  serve_json(server, "/v1/models/authors/acme", 200,
             R"({"data":[{"slug":"acme/fast","name":"Acme Fast","context_window":32000,
                          "pricing":{"tokens":{"input":{"price":{"USD":1},"units":1000000},
                                               "output":{"price":{"USD":4},"units":1000000}}}}]})");
  serve_json(server, "/v1/models/authors/beta", 500, R"([{"slug":"beta/big","name":"Still read"}])");
  server.route("GET", "/v1/models/authors/gone", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "not json");
  });

  auto listed = fetch_model_catalog({server.url("/v1"), std::string(" k "), {}}, options("127.0.0.1"));
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].label, "Acme Fast");
  EXPECT_EQ((*listed)[0].context_length, 32000.0);
  EXPECT_DOUBLE_EQ(*(*listed)[0].prompt_price, 1e-6);
  EXPECT_EQ((*listed)[1].label, "Still read");  // the status is not checked
  EXPECT_EQ((*listed)[2].label, "gone/x");
  for (const RecordedRequest& request : server.requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer k") << request.path;
    EXPECT_EQ(request.header("Accept"), "application/json");
  }
  EXPECT_EQ(server.request_count("/v1/models/authors/acme"), 1u);

  // Without the catalogue host, or with prices already listed, no catalogue is asked.
  LocalHttpServer priced;
  serve_json(priced, "/v1/models",
             200, R"({"data":[{"id":"a","owned_by":"acme","pricing":{"prompt":"1","completion":"2"}}]})");
  ASSERT_TRUE(fetch_model_catalog({priced.url("/v1"), {}, {}}, options("127.0.0.1")).ok());
  ASSERT_TRUE(fetch_model_catalog({server.url("/v1"), {}, {}}, options("")).ok());
  EXPECT_EQ(priced.requests().size(), 1u);
  EXPECT_EQ(server.request_count("/v1/models/authors/acme"), 1u);
}

}  // namespace
}  // namespace quorvex::llm
