// The analysis tool through the dispatcher against a local analysis service on 127.0.0.1 (token
// service, upload and blueprints download): the report of a finished analysis, its failures, and
// the call stopped with its turn or on its own from the window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "agent/dispatch/dispatch_round_fixture.h"
#include "glimmerod/zip_fixture.h"
#include "testing/local_http_server.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/tool_result.h"

namespace quorvex::dispatch {
namespace {

using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;
using testing::call;
using testing::put;

class AnalysisArmTest : public testing::DispatchRoundTest {
 protected:
  void SetUp() override {
    folder_ = bind_chat("chat-1");
    serve();
  }
  void TearDown() override { server_.stop(); }

  // The folder's files, and a service and sign-in that work.
  void serve() {
    put(folder_ / "src/main.cpp", "int main() {}\n");
    blueprints_ = glimmerod::testing::make_zip(
        base_, {{"OVERVIEW.md", "# Shop\nAn online shop.\n"}, {"auth.md", "auth report"}, {"db.md", "db report"}});
    on_token_ = [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, Json{{"token", "tok-1"}, {"analyzeUrl", server_.url("/vantor/analyze")}}.dump(),
                  "application/json");
    };
    server_.route("POST", "/glimmerod/token",
                  [this](const RecordedRequest& request, HttpResponseWriter& out) { on_token_(request, out); });
    server_.route("POST", "/vantor/analyze", [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, "Overview from the reply.\n\n---\nBlueprint zip: " + server_.url("/blueprints.zip") + "\n",
                  "text/markdown");
    });
    server_.route("GET", "/blueprints.zip", [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, blueprints_, "application/zip");
    });
    turn_.maker.api_base = server_.base_url() + "/";
    turn_.maker.id_token = "id-123";
    services_.analysis_service_url = server_.base_url();
  }

  std::filesystem::path folder_;
  std::string blueprints_;
  std::function<void(const RecordedRequest&, HttpResponseWriter&)> on_token_;
  quorvex::testing::LocalHttpServer server_;
};

TEST_F(AnalysisArmTest, AFinishedAnalysisReportsItsBlueprints) {
  const auto out = run_round({call("g1", "glimmerod.analyze")});
  ASSERT_EQ(out.results.size(), 1u);
  const std::string overview = "# Shop\nAn online shop.\n";
  EXPECT_EQ(tools::tool_result_json(out.results[0]), (Json{{"id", "g1"},
                                                           {"name", "glimmerod.analyze"},
                                                           {"transportToolCallId", "transport-g1"},
                                                           {"emittedArguments", Json::object()},
                                                           {"wireKind", "rerireda"},
                                                           {"overviewPath", "_glimmerod_blueprints/OVERVIEW.md"},
                                                           {"indexPath", "_glimmerod_blueprints/INDEX.md"},
                                                           {"fileCount", 2},
                                                           {"content", overview}}));
  const Json receipt = tools::tool_receipt_json(out.receipts[0]);
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Glimmerod complete");
  EXPECT_EQ(receipt["result"], overview);
  EXPECT_EQ(receipt["wireKind"], "rerireda");
  const Json details{{"kind", "glimmerod_analyze"},
                     {"overviewPath", "_glimmerod_blueprints/OVERVIEW.md"},
                     {"indexPath", "_glimmerod_blueprints/INDEX.md"},
                     {"fileCount", 2},
                     {"jobs",
                      {{{"id", "g1:0"},
                        {"question", "_glimmerod_blueprints/OVERVIEW.md"},
                        {"query", "_glimmerod_blueprints/OVERVIEW.md"},
                        {"status", "completed"},
                        {"answer", "# Shop\nAn online shop."},  // trimmed
                        {"summary", "# Shop\nAn online shop."}}}},
                     {"waitBudgetSeconds", 0},
                     {"waitHint", ""}};
  EXPECT_EQ(receipt["observation"], details);
  Json metadata = details;
  metadata["workspaceRuntime"] = true;
  metadata["wireKind"] = "rerireda";
  EXPECT_EQ(receipt["metadata"], metadata);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "_glimmerod_blueprints/OVERVIEW.md"));

  // The sign-in went to the token service, the minted token with the upload.
  for (const RecordedRequest& request : server_.requests()) {
    if (request.path == "/glimmerod/token") {
      EXPECT_EQ(request.header("Authorization"), "Bearer id-123");
    }
    if (request.path == "/vantor/analyze") {
      EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    }
  }
  EXPECT_FALSE(tools::cancel_registered_tool_call("chat-1", "g1"));  // the call's registration is gone
}

// The tool takes no arguments: whatever the model sends is not read, the call runs as without any.
TEST_F(AnalysisArmTest, AnyArgumentsAreLeftUnread) {
  serve();
  tracker_ = {};
  const auto plain = run_round({call("g1", "glimmerod_analyze")});
  ASSERT_EQ(plain.results.size(), 1u);
  Json expected = tools::tool_result_json(plain.results[0]);
  expected.erase("emittedArguments");
  for (const Json& arguments : {Json{{"path", "src"}, {"force", true}}, Json("all"), Json::array({1}), Json()}) {
    SCOPED_TRACE(arguments.dump());
    serve();
    tracker_ = {};
    const auto out = run_round({call("g1", "glimmerod_analyze", arguments)});
    ASSERT_EQ(out.results.size(), 1u);
    Json result = tools::tool_result_json(out.results[0]);
    result.erase("emittedArguments");
    EXPECT_EQ(result, expected);
    EXPECT_EQ(out.receipts[0].status, "done");
    EXPECT_EQ(out.receipts[0].label, "Glimmerod complete");
  }
}

TEST_F(AnalysisArmTest, FailuresEndTheCallWithTheirText) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    bool reaches_service;
  };
  const Case cases[] = {
      {"no service address", [this] { services_.analysis_service_url.reset(); },
       "glimmerod.analyze: the analysis service is not configured (set QUORVEX_GLIMMEROD_URL).", false},
      {"no token service address", [this] { turn_.maker.api_base = " "; },
       "glimmerod.analyze: token client: the token service address is not configured", false},
      {"a refused sign-in",
       [this] {
         on_token_ = [](const RecordedRequest&, HttpResponseWriter& out) {
           out.respond(403, R"({"error":"account suspended"})", "application/json");
         };
       },
       "glimmerod.analyze: account suspended", true},
      {"a refusal without a reason",
       [this] {
         on_token_ = [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(500, "oops"); };
       },
       "glimmerod.analyze: Unable to mint Glimmerod token.", true},
      {"the folder is gone", [this] { std::filesystem::remove_all(folder_); },
       "Chat `chat-1` folder bind is not a directory: " + folder_.string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve();
    tracker_ = {};
    const std::size_t requests_before = server_.requests().size();
    c.arrange();
    const auto out = run_round({call("g1", "glimmerod_analyze")});
    ASSERT_EQ(out.results.size(), 1u);
    EXPECT_EQ(tools::tool_result_json(out.results[0]), (Json{{"id", "g1"},
                                                             {"name", "glimmerod_analyze"},
                                                             {"transportToolCallId", "transport-g1"},
                                                             {"emittedArguments", Json::object()},
                                                             {"wireKind", "rerireda"},
                                                             {"error", c.error}}));
    EXPECT_EQ(out.receipts[0].status, "error");
    EXPECT_EQ(out.receipts[0].label, "Glimmerod failed");
    EXPECT_EQ(out.receipts[0].error, c.error);
    EXPECT_EQ(server_.requests().size() > requests_before, c.reaches_service);
  }
}

TEST_F(AnalysisArmTest, StoppingTheTurnWhileTheServiceWorksStopsTheRest) {
  runtime::CancellationToken turn_token;
  on_token_ = [turn_token](const RecordedRequest&, HttpResponseWriter& out) {
    turn_token.cancel();  // the user stops the turn while the token is minted
    out.pause(20s);       // cut short when the client goes away
  };
  const auto out = run_round({call("s1", "user_snippets_search", {{"query", "x"}}), call("g1", "glimmerod_analyze"),
                              call("s2", "user_snippets_search", {{"query", "y"}}),
                              call("r1", "workspace_read_files", {{"paths", {"src/main.cpp"}}})},
                             {.cancel = turn_token});
  ASSERT_EQ(out.receipts.size(), 4u);
  EXPECT_EQ(out.receipts[0].status, "done");
  EXPECT_EQ(out.results[1].body["error"], "cancelled");
  EXPECT_EQ(out.receipts[1].status, "error");
  EXPECT_EQ(out.receipts[1].label, "Glimmerod stopped");
  for (int i : {2, 3}) {
    EXPECT_EQ(out.receipts[i].status, "stopped") << i;
    EXPECT_EQ(out.results[i].body["error"], "Stopped by user.") << i;
    EXPECT_EQ(out.results[i].body["stopped"], true) << i;
  }
  EXPECT_EQ(out.receipts[3].label, "Inspect stopped");
  EXPECT_TRUE(out.side_traces.empty());
  EXPECT_FALSE(tools::cancel_registered_tool_call("chat-1", "g1"));
}

TEST_F(AnalysisArmTest, TheWindowStopsTheOneCallAndTheRoundGoesOn) {
  on_token_ = [](const RecordedRequest&, HttpResponseWriter& out) {
    EXPECT_TRUE(tools::cancel_registered_tool_call(" chat-1 ", "g1"));
    out.pause(20s);
  };
  const auto out = run_round(
      {call("g1", "glimmerod_analyze"), call("r1", "workspace_read_files", {{"paths", {"src/main.cpp"}}})});
  ASSERT_EQ(out.receipts.size(), 2u);
  EXPECT_EQ(out.results[0].body["error"], "cancelled");
  EXPECT_EQ(out.receipts[0].label, "Glimmerod stopped");
  EXPECT_EQ(out.receipts[1].status, "done");
  EXPECT_FALSE(tools::cancel_registered_tool_call("chat-1", "g1"));
}

}  // namespace
}  // namespace quorvex::dispatch
