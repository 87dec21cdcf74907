// Posting whiteboard scenes to a scene service on 127.0.0.1 and reading its reply.

#include "agent/tools/whiteboard/whiteboard_scene_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/local_http_server.h"
#include "agent/tools/whiteboard/whiteboard_scenes.h"

namespace quorvex::tools {
namespace {

using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

Json scene_body() {
  Result<Json> body = parse_whiteboard_scenes(Json{{"scenes", {Json{{"scene", " a loop "}, {"order", 1}}}}});
  EXPECT_TRUE(body.ok());
  return *body;
}

TEST(WhiteboardSceneService, SaysPlainlyWhenNoServiceIsConfigured) {
  for (const std::optional<std::string>& url : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    Result<Json> reply = request_whiteboard_scene_script({url, scene_body()});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "The whiteboard scene service is not configured (set QUORVEX_WHITEBOARD_URL).");
  }
  Result<Json> ftp = request_whiteboard_scene_script({std::string("ftp://127.0.0.1/scenes"), scene_body()});
  ASSERT_FALSE(ftp.ok());
  EXPECT_EQ(ftp.error(), "The whiteboard scene service address must be an http(s) address: ftp://127.0.0.1/scenes");
}

TEST(WhiteboardSceneService, PostsTheScenesAndReturnsTheReplyObject) {
  LocalHttpServer server;
  server.route("POST", "/scenes", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"({"title":"Loops","script":[{"shape":"circle"}]})", "application/json");
  });
  Result<Json> reply = request_whiteboard_scene_script({" " + server.url("/scenes") + " ", scene_body()});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, (Json{{"title", "Loops"}, {"script", {Json{{"shape", "circle"}}}}}));
  const std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"scenes":[{"order":1,"scene":"a loop"}]})");
}

TEST(WhiteboardSceneService, ReportsWhatWentWrong) {
  LocalHttpServer server;
  server.route("POST", "/refuse", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(502, "  upstream IMAGE_SAFETY block " + std::string(600, 'x'));
  });
  server.route("POST", "/html", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<html>busy</html>", "text/html");
  });
  server.route("POST", "/array", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "[1,2]", "application/json");
  });
  struct Case {
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {server.url("/refuse"),
       "Whiteboard scene service returned 502: upstream IMAGE_SAFETY block " + std::string(372, 'x')},
      {server.url("/html"), "Whiteboard scene service sent a reply that is not a JSON object: <html>busy</html>"},
      {server.url("/array"), "Whiteboard scene service sent a reply that is not a JSON object: [1,2]"},
      {server.url("/missing"), "Whiteboard scene service returned 404: not found"},
  };
  for (const Case& c : cases) {
    Result<Json> reply = request_whiteboard_scene_script({c.url, scene_body()});
    ASSERT_FALSE(reply.ok()) << c.url;
    EXPECT_EQ(reply.error(), c.error);
  }
  EXPECT_TRUE(is_image_safety_block(request_whiteboard_scene_script({server.url("/refuse"), scene_body()}).error()));

  const std::string closed = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/scenes";
  Result<Json> unreachable = request_whiteboard_scene_script({closed, scene_body()});
  ASSERT_FALSE(unreachable.ok());
  EXPECT_TRUE(unreachable.error().starts_with("Whiteboard scene service request failed: ")) << unreachable.error();
}

}  // namespace
}  // namespace quorvex::tools
