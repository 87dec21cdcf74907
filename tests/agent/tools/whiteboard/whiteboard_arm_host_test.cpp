// The whiteboard tool through the test host against a scene service on 127.0.0.1 that answers as
// the hosted one does: a drawn scene mounted in the side panel, the service's failures (its own
// error text, a bare status, an image-safety refusal that may be retried), and no service at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/dispatch/tool_round_host.h"
#include "testing/local_http_server.h"

namespace quorvex::dispatch {
namespace {

using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using testing::tool_call;

const Json kScript{{"frames", Json::array({Json{{"shape", "circle"}}})}};

// Answers by the first scene's text, as the scene service would for such scenes.
void answer_scenes(const RecordedRequest& request, HttpResponseWriter& out) {
  const Json body = Json::parse(request.body, nullptr, false);
  const std::string scene = body.is_object() ? body["scenes"][0].value("scene", "") : "";
  if (scene == "boom") {
    out.respond(500, R"({"ok":false,"error":"  renderer crashed  "})", "application/json");
  } else if (scene == "busy") {
    out.respond(503, R"({"ok":false,"error":""})", "application/json");
  } else if (scene == "unsafe") {
    out.respond(200, R"({"ok":false,"error":"Gemini Blocked The Request: photo"})", "application/json");
  } else if (scene == "planned") {
    out.respond(200,
                Json{{"ok", true},
                     {"scene_script", Json{{"frames", Json::array()}, {"title", "Plan"}}},
                     {"sceneScript", kScript},
                     {"sceneCount", 3},
                     {"drawPlan", Json{{"scenes", Json::array({"one", "two", "three"})}, {"style", "chalk"}}},
                     {"assets", Json::array({Json{{"id", "a1"}, {"url", "https://assets.example/a1.png"}}})}}
                    .dump(),
                "application/json");
  } else if (scene == "garbled") {
    out.respond(200, "<html>not json</html>", "text/html");
  } else {
    out.respond(200,
                Json{{"ok", true}, {"scene_script", nullptr}, {"sceneScript", kScript}, {"scene_count", 0}}.dump(),
                "application/json");
  }
}

Json whiteboard(const std::string& id, const std::string& scene) {
  return tool_call(id, "user_explain_with_whiteboard",
                   {{"title", "  Loops  "},
                    {"scenes", Json::array({Json{{"scene", scene}, {"order", 1}}, Json{{"scene", "second"}}})}});
}

class WhiteboardArmHost : public testing::ToolRoundHostTest {
 protected:
  quorvex::testing::TestHostOptions host_options() const override {
    auto options = ToolRoundHostTest::host_options();
    options.env["QUORVEX_WHITEBOARD_URL"] = server_.url("/drawScenes");
    return options;
  }
  void SetUp() override { server_.route("POST", "/drawScenes", answer_scenes); }

  LocalHttpServer server_;
};

TEST_F(WhiteboardArmHost, ADrawnSceneIsMountedInTheSidePanel) {
  const Json round = run_round("c1", Json::array({whiteboard("w1", "  a loop  ")}), {{"apiKey", " sk-or-1 "}});
  const std::vector<RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body,
            R"({"openRouterKey":"sk-or-1","scenes":[{"order":1,"scene":"a loop"},{"scene":"second"}]})");

  const std::string content = "Whiteboard explanation generated and mounted in the side panel. Scene count: 2.";
  const Json& result = round["results"][0];
  EXPECT_EQ(result["wireKind"], "whiteboard");
  EXPECT_EQ(result["title"], "Loops");
  EXPECT_EQ(result["sceneCount"], 2);
  EXPECT_EQ(result["content"], content);
  EXPECT_FALSE(result.contains("error"));
  const Json& receipt = round["toolEvents"][0];
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "Whiteboard");
  EXPECT_EQ(receipt["result"], content);
  const Json& observation = receipt["observation"];
  EXPECT_EQ(observation["kind"], "user.explain_with_whiteboard");
  EXPECT_EQ(observation["sceneScript"], kScript);
  EXPECT_EQ(observation["sceneCount"], 2);
  EXPECT_EQ(observation["title"], "Loops");
  EXPECT_EQ(observation["panel"], (Json{{"target", "side_panel"}, {"state", "scene_ready"}, {"player", "whiteboard"}}));
  EXPECT_EQ(observation["whiteboard"],
            (Json{{"sceneCount", 2}, {"panelState", "scene_ready"}, {"sceneScriptReady", true}}));
  EXPECT_EQ(observation["drawPlan"],
            (Json{{"scenes", Json::array({Json{{"order", 1}, {"scene", "a loop"}}, Json{{"scene", "second"}}})}}));
  EXPECT_EQ(observation["assets"], Json::array());
}

// The whole observation each way the call can end done, as the receipt carries it to the feed and the store.
TEST_F(WhiteboardArmHost, TheObservationsOfADoneCallKeyForKey) {
  struct Case {
    const char* scene;
    const char* observation;
  };
  const std::vector<Case> cases = {
      {"a loop",
       R"({"assets":[],"drawPlan":{"scenes":[{"order":1,"scene":"a loop"},{"scene":"second"}]},)"
       R"("kind":"user.explain_with_whiteboard","panel":{"player":"whiteboard","state":"scene_ready",)"
       R"("target":"side_panel"},"sceneCount":2,"sceneScript":{"frames":[{"shape":"circle"}]},)"
       R"("summary":"Whiteboard explanation generated and sent to the side panel.","title":"Loops",)"
       R"("whiteboard":{"panelState":"scene_ready","sceneCount":2,"sceneScriptReady":true}})"},
      {"planned",
       R"({"assets":[{"id":"a1","url":"https://assets.example/a1.png"}],)"
       R"("drawPlan":{"scenes":["one","two","three"],"style":"chalk"},)"
       R"("kind":"user.explain_with_whiteboard","panel":{"player":"whiteboard","state":"scene_ready",)"
       R"("target":"side_panel"},"sceneCount":3,"sceneScript":{"frames":[],"title":"Plan"},)"
       R"("summary":"Whiteboard explanation generated and sent to the side panel.","title":"Loops",)"
       R"("whiteboard":{"panelState":"scene_ready","sceneCount":3,"sceneScriptReady":true}})"},
      {"unsafe",
       R"({"drawPlan":{"scenes":[{"order":1,"scene":"unsafe"},{"scene":"second"}]},)"
       R"("kind":"user.explain_with_whiteboard","retryable":true,"sceneCount":2,)"
       R"("summary":"Whiteboard scene generation did not produce a drawable scene.","title":"Loops",)"
       R"("whiteboardRenderUnavailable":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const Json round = run_round("c1", Json::array({whiteboard("o1", c.scene)}), {{"apiKey", "k"}});
    ASSERT_EQ(round["toolEvents"].size(), 1u) << round.dump();
    EXPECT_EQ(round["toolEvents"][0]["status"], "done");
    EXPECT_EQ(round["toolEvents"][0]["observation"].dump(), c.observation);
  }
}

TEST_F(WhiteboardArmHost, TheServicesFailures) {
  struct Case {
    const char* scene;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"boom", "renderer crashed"},
      {"busy", "Whiteboard scene generation failed (503 Service Unavailable)."},
      {"garbled", "Whiteboard scene generation failed (200 OK)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const Json round = run_round("c1", Json::array({whiteboard("f1", c.scene)}), {{"apiKey", "k"}});
    const Json& result = round["results"][0];
    EXPECT_EQ(result["error"], c.error);
    EXPECT_EQ(result["title"], "Loops");
    EXPECT_EQ(result["sceneCount"], 2);
    EXPECT_FALSE(result.contains("content"));
    EXPECT_EQ(round["toolEvents"][0]["status"], "error");
    EXPECT_EQ(round["toolEvents"][0]["label"], "Whiteboard failed");
    EXPECT_EQ(round["toolEvents"][0]["error"], c.error);
  }

  const Json unsafe = run_round("c1", Json::array({whiteboard("u1", "unsafe")}), {{"apiKey", "k"}});
  const std::string undrawable =
      "Whiteboard scene generation did not produce a drawable scene. Try a simpler visual explanation with abstract "
      "shapes, labels, and non-photorealistic diagrams.";
  EXPECT_EQ(unsafe["results"][0]["content"], undrawable);
  EXPECT_EQ(unsafe["results"][0]["error"], undrawable);
  EXPECT_EQ(unsafe["toolEvents"][0]["status"], "done");
  EXPECT_EQ(unsafe["toolEvents"][0]["observation"]["whiteboardRenderUnavailable"], true);
  EXPECT_EQ(unsafe["toolEvents"][0]["observation"]["retryable"], true);

  // No key: nothing is sent.
  const std::size_t sent = server_.requests().size();
  const Json keyless = run_round("c1", Json::array({whiteboard("k1", "a loop")}), {{"apiKey", "   "}});
  EXPECT_EQ(keyless["results"][0]["error"], "OpenRouter key is required for explain_with_whiteboard.");
  EXPECT_FALSE(keyless["results"][0].contains("title"));
  EXPECT_EQ(server_.requests().size(), sent);
}

TEST_F(WhiteboardArmHost, WithoutAServiceTheCallSaysItIsNotConfigured) {
  auto options = ToolRoundHostTest::host_options();
  options.env["QUORVEX_WHITEBOARD_URL"] = std::nullopt;
  auto host = start_host(options);
  const Json args{{"threadId", "c1"}, {"windowLabel", "main"}, {"apiKey", "k"},
                  {"calls", Json::array({whiteboard("n1", "a loop")})}};
  const Json round = quorvex::testing::answer_value(host->call("test_host_tool_round", args));
  EXPECT_EQ(round["results"][0]["error"],
            "The whiteboard scene service is not configured (set QUORVEX_WHITEBOARD_URL).");
  EXPECT_EQ(round["results"][0]["sceneCount"], 2);
  EXPECT_EQ(round["toolEvents"][0]["label"], "Whiteboard failed");
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace quorvex::dispatch
