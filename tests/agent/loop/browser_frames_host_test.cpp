// Window turns whose model works with what a page holds beyond its own document, through the test
// host against the scripted provider, on a real headless Chromium: frames of the same site and of
// another site (which the browser runs in a process of their own) are read into the live browser
// section with refs of their own and take clicks through them; a click that lands on something
// else than its target is told as failed; a tab the page closes is told as closed and the next
// page opens in a fresh one; a popup the page opens while it loads is told as one a click opens.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"

namespace quorvex::host_turn::browser_frames {
namespace {

using testing::HttpResponseWriter;
using testing::ProviderRequest;
using testing::RecordedRequest;
using testing::tool_message;
using testing::live_browser_section;
constexpr const char* kNone = testing::kNoToolMessage;

// The element ref ("e7") on the first line of the section that names the text; "e0" (a ref no
// snapshot gives) when none.
std::string ref_on_line_with(const std::string& section, const std::string& text) {
  std::istringstream lines(section);
  static const std::regex kRef(R"(\[(e\d+)\])");
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) == std::string::npos) continue;
    std::smatch match;
    if (std::regex_search(line, match, kRef)) return match[1];
  }
  return "e0";
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A frame's document: a line of text and a button that changes it.
std::string frame_page(const std::string& name) {
  return "<!doctype html><html><head><title>" + name + " frame</title></head><body><p id=said>" + name +
         "-FRAME-TEXT</p><button onclick=\"document.getElementById('said').textContent = '" + name +
         "-CLICKED'\">" + name + " button</button></body></html>";
}

// One browser call of the scripted model: made while the request has no answer to `id`; `arguments`
// may read the section the request carries.
struct Step {
  std::string id;
  std::string tool;
  std::function<Json(const std::string& section)> arguments;
};

testing::ReplyChooser steps_in_order(std::vector<Step> steps) {
  return [steps = std::move(steps)](const ProviderRequest& request) {
    for (const Step& step : steps) {
      if (tool_message(request.body, step.id) == kNone) {
        return testing::tool_reply(step.id, step.tool, step.arguments(live_browser_section(request.body)));
      }
    }
    return testing::text_reply("Done.");
  };
}

Step open(const std::string& id, const std::string& url) {
  return {id, "browser_inspect_page", [url](const std::string&) { return Json{{"url", url}}; }};
}

Step click_on(const std::string& id, const std::string& label) {
  return {id, "browser_interact", [label](const std::string& section) {
            return Json{{"action", "click"}, {"target", ref_on_line_with(section, label)}};
          }};
}

Step click_target(const std::string& id, const std::string& target) {
  return {id, "browser_interact", [target](const std::string&) { return Json{{"action", "click"}, {"target", target}}; }};
}

class BrowserFrames : public testing::HostTurnTest {
 protected:
  BrowserFrames() {
    // The cross-site frame comes from "localhost", another site than the page's 127.0.0.1.
    const std::string cross = "http://localhost:" + std::to_string(pages_.port()) + "/cross";
    pages_.route("GET", "/framed", [cross](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200,
                  "<!doctype html><html><head><title>Framed page</title></head><body><p>TOP-TEXT</p>"
                  "<iframe src=\"/same\" title=\"Same frame\"></iframe>"
                  "<iframe src=\"" + cross + "\" title=\"Cross frame\"></iframe></body></html>",
                  "text/html; charset=utf-8");
    });
    pages_.route("GET", "/same", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, frame_page("SAME"), "text/html; charset=utf-8");
    });
    pages_.route("GET", "/cross", [](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, frame_page("CROSS"), "text/html; charset=utf-8");
    });
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_AGENT_BROWSER_HEADLESS"] = "1";
    // A bound on each wait for the host's lines, not an expectation: the browser starts during the turn.
    options.wait = std::chrono::seconds(90);
    return options;
  }

  // Runs one turn of the scripted model; the requests of every turn so far.
  std::vector<ProviderRequest> run_turn(const std::string& chat, std::vector<Step> steps) {
    provider_.set_chooser(steps_in_order(std::move(steps)));
    start(chat, "Work with the page.");
    const testing::TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    return turn_requests();
  }

  testing::LocalHttpServer pages_;
};

TEST_F(BrowserFrames, TheFramesOfAPageAreReadWithRefsAndTakeClicksThroughThem) {
  const std::vector<ProviderRequest> requests =
      run_turn("chat-frames", {open("open", pages_.url("/framed")), click_on("same", "SAME button"),
                               click_on("cross", "CROSS button")});
  ASSERT_EQ(requests.size(), 4u);
  const std::string opened = live_browser_section(requests[1].body);
  for (const char* text : {"TOP-TEXT", "SAME-FRAME-TEXT", "CROSS-FRAME-TEXT"}) EXPECT_TRUE(has(opened, text)) << text << "\n" << opened;
  EXPECT_NE(ref_on_line_with(opened, "SAME button"), "e0") << opened;
  EXPECT_NE(ref_on_line_with(opened, "CROSS button"), "e0") << opened;
  EXPECT_NE(ref_on_line_with(opened, "SAME button"), ref_on_line_with(opened, "CROSS button")) << opened;

  const std::string same = tool_message(requests[2].body, "same");
  EXPECT_TRUE(has(same, "Clicked ")) << same;
  const std::string after_same = live_browser_section(requests[2].body);
  EXPECT_TRUE(has(after_same, "SAME-CLICKED")) << after_same;
  EXPECT_TRUE(has(after_same, "CROSS-FRAME-TEXT")) << after_same;

  const std::string cross = tool_message(requests[3].body, "cross");
  EXPECT_TRUE(has(cross, "Clicked ")) << cross;
  const std::string after_cross = live_browser_section(requests[3].body);
  EXPECT_TRUE(has(after_cross, "CROSS-CLICKED")) << after_cross;
  EXPECT_TRUE(has(after_cross, "SAME-CLICKED")) << after_cross;
}

// A click is done only when its target got it: one that lands on a cover over the button, or on a
// frame's element rather than on what the frame shows, is told as failed, and the page is as it was.
TEST_F(BrowserFrames, AClickThatDoesNotReachItsTargetIsToldAsFailed) {
  pages_.route("GET", "/covered", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Covered</title></head><body><p id=said>UNTOUCHED</p>"
                "<button onclick=\"document.getElementById('said').textContent = 'REACHED'\">Covered button</button>"
                "<div style=\"position: fixed; inset: 0; z-index: 10\"></div></body></html>",
                "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-missed", {open("covered", pages_.url("/covered")), click_on("under", "Covered button"),
                               open("framed", pages_.url("/framed")), click_target("frame", "iframe")});
  ASSERT_EQ(requests.size(), 5u);
  for (const char* id : {"under", "frame"}) {
    const std::string answer = tool_message(requests.back().body, id);
    EXPECT_FALSE(has(answer, "Clicked ")) << id << ": " << answer;
    EXPECT_TRUE(has(answer, "did not reach")) << id << ": " << answer;
  }
  EXPECT_FALSE(has(live_browser_section(requests[2].body), "REACHED")) << live_browser_section(requests[2].body);
  const std::string after = live_browser_section(requests[4].body);
  EXPECT_TRUE(has(after, "SAME-FRAME-TEXT")) << after;
  EXPECT_FALSE(has(after, "CLICKED")) << after;
}

// A page that closes its own tab: the next action on it says the tab is no longer open, and the next
// page opens in a fresh tab, which the next turn works in.
TEST_F(BrowserFrames, ATabThePageClosedIsToldAsClosedAndTheNextPageOpensInAFreshOne) {
  pages_.route("GET", "/closing", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Closing</title></head><body><p>CLOSING-PAGE</p>"
                "<button onclick=\"window.close()\">Close this tab</button></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/plain", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Plain</title><p>PLAIN-PAGE</p><button>Plain button</button>", "text/html; charset=utf-8");
  });
  std::vector<ProviderRequest> requests = run_turn(
      "chat-closed", {open("open", pages_.url("/closing")), click_on("close", "Close this tab"),
                      click_target("again", "e1"), open("fresh", pages_.url("/plain"))});
  ASSERT_EQ(requests.size(), 5u);
  const std::string close = tool_message(requests[2].body, "close");
  EXPECT_TRUE(has(close, "Clicked ") && has(close, "closed its tab")) << close;
  const std::string again = tool_message(requests[3].body, "again");
  EXPECT_TRUE(has(again, "This chat's browser tab is no longer open.")) << again;
  EXPECT_FALSE(has(live_browser_section(requests[3].body), "CLOSING-PAGE")) << live_browser_section(requests[3].body);
  const std::string fresh = live_browser_section(requests[4].body);
  EXPECT_TRUE(has(fresh, "PLAIN-PAGE")) << fresh;
  EXPECT_TRUE(has(tool_message(requests[4].body, "fresh"), "Inspected ")) << tool_message(requests[4].body, "fresh");

  // The next turn works in the fresh tab.
  requests = run_turn("chat-closed", {click_on("plain", "Plain button")});
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_TRUE(has(tool_message(requests[6].body, "plain"), "Clicked ")) << tool_message(requests[6].body, "plain");
  EXPECT_TRUE(has(live_browser_section(requests[6].body), "PLAIN-PAGE")) << live_browser_section(requests[6].body);
}

// A popup the page opens by itself while it loads is told as the popup a click opens: it becomes the
// working tab, and the model reads it.
TEST_F(BrowserFrames, APopupThePageOpensWhileLoadingIsToldAsOneAClickOpens) {
  pages_.route("GET", "/opener", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<!doctype html><html><head><title>Opener</title></head><body><p>OPENER-PAGE</p>"
                "<script>window.open('/popup-on-load');</script></body></html>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/popup-on-load", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Popup</title><p>LOAD-POPUP</p><button>Popup button</button>", "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-popup", {open("open", pages_.url("/opener"))});
  ASSERT_EQ(requests.size(), 2u);
  const std::string opened = tool_message(requests[1].body, "open");
  EXPECT_TRUE(has(opened, "opened a new tab")) << opened;
  EXPECT_TRUE(has(opened, pages_.url("/popup-on-load"))) << opened;
  EXPECT_TRUE(has(live_browser_section(requests[1].body), "LOAD-POPUP")) << live_browser_section(requests[1].body);
}

}  // namespace
}  // namespace quorvex::host_turn::browser_frames
