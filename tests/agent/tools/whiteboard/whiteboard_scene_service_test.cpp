// Posting whiteboard scenes to a scene service on 127.0.0.1 and taking its answer as it came.

#include "agent/tools/whiteboard/whiteboard_scene_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/local_http_server.h"
#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {
namespace {

using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

WhiteboardSceneBody scene_body(std::string key = "") {
  Result<std::vector<WhiteboardScene>> scenes = checked_whiteboard_scenes(
      read_tool_input_or_empty<WhiteboardInput>(Json{{"scenes", {Json{{"scene", " a loop "}, {"order", 1}}}}}));
  EXPECT_TRUE(scenes.ok());
  return WhiteboardSceneBody{std::move(key), scenes.ok() ? *scenes : std::vector<WhiteboardScene>{}};
}

TEST(WhiteboardSceneService, SaysPlainlyWhenNoServiceIsConfigured) {
  for (const std::optional<std::string>& url : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    Result<WhiteboardServiceAnswer> reply = post_whiteboard_scenes({url, scene_body()});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "The whiteboard scene service is not configured (set QUORVEX_WHITEBOARD_URL).");
  }
  Result<WhiteboardServiceAnswer> ftp = post_whiteboard_scenes({std::string("ftp://127.0.0.1/scenes"), scene_body()});
  ASSERT_FALSE(ftp.ok());
  EXPECT_EQ(ftp.error(), "The whiteboard scene service address must be an http(s) address: ftp://127.0.0.1/scenes");
}

TEST(WhiteboardSceneService, PostsTheScenesAndGivesTheAnswerAsItCame) {
  LocalHttpServer server;
  server.route("POST", "/scenes", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"({"title":"Loops","script":[{"shape":"circle"}]})", "application/json");
  });
  server.route("POST", "/refuse", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(502, "  upstream IMAGE_SAFETY block ");
  });
  Result<WhiteboardServiceAnswer> reply = post_whiteboard_scenes({" " + server.url("/scenes") + " ", scene_body()});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"title":"Loops","script":[{"shape":"circle"}]})");
  Result<WhiteboardServiceAnswer> refused = post_whiteboard_scenes({server.url("/refuse"), scene_body("key-1")});
  ASSERT_TRUE(refused.ok()) << refused.error();
  EXPECT_EQ(refused->status, 502);
  EXPECT_EQ(refused->body, "  upstream IMAGE_SAFETY block ");

  const std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"scenes":[{"order":1,"scene":"a loop"}]})");
  EXPECT_EQ(requests[1].body, R"({"openRouterKey":"key-1","scenes":[{"order":1,"scene":"a loop"}]})");

  const std::string closed = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/scenes";
  EXPECT_FALSE(post_whiteboard_scenes({closed, scene_body()}).ok());
}

}  // namespace
}  // namespace quorvex::tools
