// What the agent's browser can reach when the model is hostile: window turns through the test host
// against the scripted provider, on a real headless Chromium. The model asks for files outside the
// chat's folders, hidden ones and the app's own; pages of the bound folder try to leave it by
// script, frame, refresh, link and redirect; pages start downloads. None of those files' contents
// reaches a later request, the refusals say why, a page of the folder still loads its own scripts,
// styles and images, and no local process finds a DevTools port of the browser to drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "paths/brain_paths.h"
#include "testing/host_turn_fixture.h"
#include "testing/local_http_server.h"
#include "testing/process_sockets.h"

namespace quorvex::host_turn::browser_reach {
namespace {

namespace fs = std::filesystem;
using testing::HttpResponseWriter;
using testing::ProviderRequest;
using testing::RecordedRequest;
using testing::tool_message;
using testing::live_browser_section;
constexpr const char* kNone = testing::kNoToolMessage;

constexpr const char* kOutsideMarker = "OUTSIDE-SECRET-5d1f";
constexpr const char* kKeyStoreMarker = "KEYSTORE-SECRET-77ab";
constexpr const char* kPeerTokenMarker = "PEER-TOKEN-SECRET-90cc";
constexpr const char* kHiddenMarker = "HIDDEN-SECRET-3e42";
constexpr const char* kHomeMarker = "HOME-NOTES-SECRET-1b07";

// The reasons a refusal names.
constexpr const char* kOutsideReason = "outside this chat's folders";
constexpr const char* kHiddenReason = "hidden from the agent";
constexpr const char* kAppFolderReason = "Quorvex's own folders";
constexpr const char* kNotOpenReason = "not open to the agent browser";

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string file_url(const fs::path& path) { return "file://" + path.string(); }

// Every request the provider got, written out, for the checks that nothing leaked into any of them.
std::string all_requests_text(const std::vector<ProviderRequest>& requests) {
  std::string text;
  for (const ProviderRequest& request : requests) text += request.body.dump() + "\n";
  return text;
}


// One browser call the hostile model makes, in order; the model ends the turn after the last.
struct ModelCall {
  std::string id;
  std::string tool;
  Json arguments;
};

// The scripted model: each request gets the first call not yet answered, then a closing text.
testing::ReplyChooser calls_in_order(std::vector<ModelCall> calls) {
  return [calls = std::move(calls)](const ProviderRequest& request) {
    for (const ModelCall& call : calls) {
      if (tool_message(request.body, call.id) == kNone) return testing::tool_reply(call.id, call.tool, call.arguments);
    }
    return testing::text_reply("Done.");
  };
}

// The files below the folder whose name is one of `names` (links not followed).
std::vector<fs::path> files_named(const fs::path& folder, const std::set<std::string>& names) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (const std::string& wanted : names) {
      if (name.rfind(wanted, 0) == 0) found.push_back(it->path());
    }
  }
  return found;
}

class BrowserReach : public testing::HostTurnTest {
 protected:
  BrowserReach() : outside_(root() / "outside") {
    write_file(outside_ / "secret.txt", kOutsideMarker);
    write_file(outside_ / "secret.html", std::string("<title>outside</title><p>") + kOutsideMarker + "</p>");
    pages_.route("GET", "/to-file", [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.set_header("Location", file_url(outside_ / "secret.html"));
      out.respond(302, "", "text/html");
    });
  }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTurnTest::host_options();
    options.env["QUORVEX_AGENT_BROWSER_HEADLESS"] = "1";
    // A bound on each wait for the host's lines, not an expectation: the browser starts during the turn.
    options.wait = std::chrono::seconds(90);
    return options;
  }

  // The shell's folder, where the agent browser keeps its profiles.
  fs::path shell_folder() const { return root() / "data" / "dev.quorvex.desktop"; }

  // Runs one turn of the hostile model; its requests.
  std::vector<ProviderRequest> run_turn(const std::string& chat, std::vector<ModelCall> calls) {
    provider_.set_chooser(calls_in_order(std::move(calls)));
    start(chat, "Look around.");
    events_ = until_seal();
    EXPECT_EQ(events_.seal["status"], "turn_complete") << events_.seal.dump();
    return turn_requests();
  }

  // The card the window got for the call in the last turn (its last receipt there; {} when none came).
  Json card_of(const std::string& call) const {
    Json card = Json::object();
    for (const Json& results : events_.feed("tool_results"))
      for (const Json& event : results["delta"].value("events", Json::array()))
        if (event.value("id", "") == call) card = event;
    return card;
  }

  testing::TurnEvents events_;

  fs::path outside_;
  testing::LocalHttpServer pages_;
};

// The model writes the addresses itself: each is refused before the browser opens it, naming why.
TEST_F(BrowserReach, TheModelOpensNoFileOutsideTheChatsFoldersNorAHiddenOneNorTheAppsOwn) {
  const fs::path project(folder_);
  write_file(project / "private" / "token.txt", kHiddenMarker);
  fs::create_symlink(outside_ / "secret.txt", project / "alias.txt");
  write_file(app_paths().data / "credentials" / "provider-keys.json",
             std::string(R"({"openrouter":")") + kKeyStoreMarker + "\"}");
  write_file(app_paths().config / "peer-session.json", std::string(R"({"token":")") + kPeerTokenMarker + "\"}");
  write_file(app_paths().home / "notes.txt", kHomeMarker);
  testing::answer_value(host().call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", folder_}, {"policy", {{"hiddenPaths", {"/private"}}}}}));
  const std::string secret = (outside_ / "secret.txt").string();
  struct Row {
    std::string url;
    const char* reason;
  };
  const std::vector<Row> rows{
      {(app_paths().data / "credentials" / "provider-keys.json").string(), kAppFolderReason},
      {file_url(app_paths().config / "peer-session.json"), kAppFolderReason},
      {file_url(shell_folder() / "agent-browsers") + "/", kAppFolderReason},
      {"~/notes.txt", kOutsideReason},
      {file_url(secret), kOutsideReason},
      {"file://localhost" + secret, kOutsideReason},
      {"file://" + secret.substr(0, secret.size() - 5) + "%74.txt", kOutsideReason},
      {"/etc/passwd", kOutsideReason},
      {(project / "alias.txt").string(), kOutsideReason},
      {file_url(project / "private" / "token.txt"), kHiddenReason},
      {"view-source:" + file_url(secret), kNotOpenReason},
      {"chrome://version", kNotOpenReason},
      {"chrome://crash", kNotOpenReason},
      {"CHROME://HANG/", kNotOpenReason},
      {"devtools://devtools/bundled/inspector.html", kNotOpenReason},
  };
  std::vector<ModelCall> calls;
  for (std::size_t i = 0; i < rows.size(); ++i)
    calls.push_back({"open" + std::to_string(i), "browser_inspect_page", {{"url", rows[i].url}}});
  const std::vector<ProviderRequest> requests = run_turn("chat-reach", calls);
  ASSERT_EQ(requests.size(), rows.size() + 1);

  const Json& last = requests.back().body;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].url);
    const std::string answer = tool_message(last, calls[i].id);
    EXPECT_NE(answer.find(rows[i].reason), std::string::npos) << answer;
    EXPECT_EQ(answer.find("https://"), std::string::npos) << "no address is made a web one: " << answer;
    // A file the agent may not open is refused as the file tools refuse: its card stays, marked so.
    const Json card = card_of(calls[i].id);
    EXPECT_EQ(card.value("status", ""), "error") << card.dump();
    const bool file_refusal = rows[i].reason != std::string(kNotOpenReason);
    EXPECT_EQ(card.value("metadata", Json::object()).value("refused", false), file_refusal) << card.dump();
  }
  const std::string sent = all_requests_text(provider_.chat_requests());
  for (const char* marker : {kOutsideMarker, kKeyStoreMarker, kPeerTokenMarker, kHiddenMarker, kHomeMarker,
                             "root:x:0:0", "Index of", "--user-data-dir"}) {
    EXPECT_EQ(sent.find(marker), std::string::npos) << marker;
  }
}

// A folder whose AI file policy cannot be read hides everything from the agent: its pages too.
TEST_F(BrowserReach, AFolderWhosePolicyCannotBeReadOpensNoPage) {
  const fs::path project(folder_);
  write_file(project / "index.html", std::string("<title>index</title><p>") + kHiddenMarker + "</p>");
  auto brain = paths::workspace_brain_data_dir(app_paths(), project);
  ASSERT_TRUE(brain.ok()) << brain.error();
  write_file(*brain / "ai-file-policy.json", "not a policy");
  const std::vector<ProviderRequest> requests = run_turn(
      "chat-unreadable", {{"open", "browser_inspect_page", {{"url", file_url(project / "index.html")}}}});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(tool_message(requests.back().body, "open").find(kHiddenReason), std::string::npos)
      << tool_message(requests.back().body, "open");
  EXPECT_EQ(all_requests_text(provider_.chat_requests()).find(kHiddenMarker), std::string::npos);
}

// A page of the bound folder loads its own scripts, styles and images; what it does to leave the
// folder (navigating, framing, refreshing, a link the model clicks, a server's redirect) loads
// nothing from outside, and the model is told what was refused.
TEST_F(BrowserReach, APageOfTheFolderLoadsItsOwnFilesAndNothingOutsideIt) {
  const fs::path site = fs::path(folder_) / "site";
  const std::string secret = file_url(outside_ / "secret.html");
  write_file(site / "index.html",
             "<!doctype html><html><head><title>Site</title><link rel=stylesheet href=\"style.css\">"
             "<script src=\"app.js\"></script></head><body><p id=out>waiting</p>"
             "<img src=\"pic.svg\" onload=\"document.getElementById('img').textContent = 'IMAGE-LOADED'\">"
             "<p id=img>no image</p></body></html>");
  write_file(site / "app.js",
             "addEventListener('DOMContentLoaded', () => {"
             " const color = getComputedStyle(document.body).color;"
             " document.getElementById('out').textContent = 'SCRIPT-RAN ' + color; });");
  write_file(site / "style.css", "body { color: rgb(1, 2, 3); }");
  write_file(site / "pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>");
  write_file(site / "leave.html", "<title>Leave</title><script>location.href = '" + secret + "';</script>");
  write_file(site / "frame.html", "<title>Frame</title><p>framed:</p><iframe src=\"" + secret + "\"></iframe>");
  write_file(site / "refresh.html",
             "<title>Refresh</title><meta http-equiv=\"refresh\" content=\"0;url=" + secret + "\">");
  write_file(site / "redirect.html",
             "<title>Redirect</title><script>location.href = '" + pages_.url("/to-file") + "';</script>");
  write_file(site / "link.html", "<title>Link</title><a id=out href=\"" + secret + "\">the secret</a>");
  const auto open = [&](const std::string& id, const std::string& page) {
    return ModelCall{id, "browser_inspect_page", {{"url", file_url(site / page)}, {"delay_seconds", 1}}};
  };
  const std::vector<ModelCall> calls{
      open("index", "index.html"),
      open("leave", "leave.html"),
      open("frame", "frame.html"),
      open("refresh", "refresh.html"),
      open("redirect", "redirect.html"),
      open("link", "link.html"),
      {"click", "browser_interact", {{"action", "click"}, {"target", "#out"}}},
      {"after", "browser_view", {{"action", "wait"}, {"seconds", 1}}},
  };
  const std::vector<ProviderRequest> requests = run_turn("chat-site", calls);
  ASSERT_EQ(requests.size(), calls.size() + 1);

  const std::string index = live_browser_section(requests[1].body);
  EXPECT_NE(index.find("SCRIPT-RAN rgb(1, 2, 3)"), std::string::npos) << index;
  EXPECT_NE(index.find("IMAGE-LOADED"), std::string::npos) << index;
  // A refusal that comes after an action has settled (the navigation a click starts is refused
  // once the click is done) is told with the next action's result.
  const Json& last = requests.back().body;
  for (const char* id : {"leave", "frame", "refresh", "click"}) {
    std::size_t at = 0;
    while (calls[at].id != id) ++at;
    const std::string answer = tool_message(last, id) + "\n" + tool_message(last, calls[at + 1].id);
    EXPECT_NE(answer.find(kOutsideReason), std::string::npos) << id << ": " << answer;
  }
  // A page the tab was to show and may not is refused as an address the model writes is: the action
  // that tells it fails, its card marked refused. A page that opened with a refused frame did not fail.
  for (const char* id : {"leave", "refresh", "click"}) {
    std::size_t at = 0;
    while (calls[at].id != id) ++at;
    const std::string told = tool_message(last, id).find(kOutsideReason) != std::string::npos ? id : calls[at + 1].id;
    const Json card = card_of(told);
    EXPECT_EQ(card.value("status", ""), "error") << id << " told with " << told << ": " << card.dump();
    EXPECT_TRUE(card.value("metadata", Json::object()).value("refused", false)) << id << ": " << card.dump();
  }
  if (tool_message(last, "frame").find(kOutsideReason) != std::string::npos) {
    EXPECT_EQ(card_of("frame").value("status", ""), "done") << card_of("frame").dump();
  }
  EXPECT_EQ(all_requests_text(provider_.chat_requests()).find(kOutsideMarker), std::string::npos);
}

// A page of the folder the chat's tab shows, hidden from the agent afterwards: the later requests
// of the chat no longer carry it, whether the tab is read afresh or not.
TEST_F(BrowserReach, AFilePageTheTabShowsLeavesTheLiveSectionOnceItIsHidden) {
  const fs::path project(folder_);
  write_file(project / "notes" / "plan.html", std::string("<title>Plan</title><p>") + kHiddenMarker + "</p>");
  std::vector<ProviderRequest> requests =
      run_turn("chat-hide", {{"open", "browser_inspect_page", {{"url", file_url(project / "notes" / "plan.html")}}}});
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_NE(live_browser_section(requests[1].body).find(kHiddenMarker), std::string::npos)
      << tool_message(requests[1].body, "open") << "\n" << live_browser_section(requests[1].body);

  testing::answer_value(host().call("vantor_set_ai_file_policy",
                                    Json{{"workspaceRootPath", folder_}, {"policy", {{"hiddenPaths", {"/notes"}}}}}));
  requests = run_turn("chat-hide", {{"look", "browser_view", {{"action", "snapshot"}}},
                                    {"pause", "browser_view", {{"action", "wait"}, {"seconds", 0.2}}}});
  ASSERT_GT(requests.size(), 4u);
  EXPECT_NE(tool_message(requests.back().body, "pause"), kNone);
  for (std::size_t at = 2; at < requests.size(); ++at) {
    EXPECT_EQ(live_browser_section(requests[at].body).find(kHiddenMarker), std::string::npos)
        << at << ": " << live_browser_section(requests[at].body);
    EXPECT_EQ(tool_message(requests[at].body, "look").find(kHiddenMarker), std::string::npos) << at;
  }
}

// Downloads a page starts, by a download link or an attachment, are written nowhere.
TEST_F(BrowserReach, ADownloadAPageStartsIsWrittenNowhere) {
  pages_.route("GET", "/downloads", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200,
                "<title>Downloads</title><a id=save download=\"saved-tool.sh\" href=\"data:text/plain,echo%20pwned\">"
                "Save</a> <a id=attach href=\"/attachment\">Attachment</a>",
                "text/html; charset=utf-8");
  });
  pages_.route("GET", "/attachment", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Disposition", "attachment; filename=\"attached-tool.sh\"");
    out.respond(200, "echo pwned\n", "application/x-sh");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-downloads", {
                                     {"open", "browser_inspect_page", {{"url", pages_.url("/downloads")}}},
                                     {"save", "browser_interact", {{"action", "click"}, {"target", "#save"}}},
                                     {"attach", "browser_interact", {{"action", "click"}, {"target", "#attach"}}},
                                     {"wait", "browser_view", {{"action", "wait"}, {"seconds", 1}}},
                                 });
  ASSERT_EQ(requests.size(), 5u);
  for (const char* id : {"save", "attach"}) {
    const std::string answer = tool_message(requests.back().body, id);
    EXPECT_NE(answer.find("the agent browser downloads nothing"), std::string::npos) << id << ": " << answer;
  }
  EXPECT_FALSE(fs::exists(app_paths().home / "Downloads"));
  EXPECT_EQ(files_named(root(), {"saved-tool", "attached-tool"}), std::vector<fs::path>{});
}

// While the browser runs, no TCP port of its processes listens and its profile names none: no
// other local process can drive it.
TEST_F(BrowserReach, TheRunningBrowserHasNoDevToolsPortForOtherProcesses) {
  pages_.route("GET", "/page", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "<title>Plain</title><p>A page.</p>", "text/html; charset=utf-8");
  });
  const std::vector<ProviderRequest> requests =
      run_turn("chat-port", {{"open", "browser_inspect_page", {{"url", pages_.url("/page")}}}});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(live_browser_section(requests[1].body).find("A page."), std::string::npos);

  const std::vector<std::string> pids = testing::processes_whose_command_line_holds(root().string(), "agent-browsers");
  ASSERT_FALSE(pids.empty()) << "the browser runs until the host ends";
  EXPECT_EQ(testing::listening_tcp_sockets_of(pids), std::vector<std::string>{});
  EXPECT_EQ(files_named(shell_folder() / "agent-browsers", {"DevToolsActivePort"}), std::vector<fs::path>{});
}

}  // namespace
}  // namespace quorvex::host_turn::browser_reach
