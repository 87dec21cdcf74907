// The browser tool's actions on a real headless chromium with pages served on 127.0.0.1: a page is
// opened and read as text with [e#] refs, a ref is clicked and typed into, refs of an older page
// are refused, history moves back and forward, a screenshot lands in the captures folder, a page's
// WebMCP tool runs, and a closed tab, a stop of the action and a killed browser end in failed
// outcomes instead of hangs. The refusals that need no browser come first.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "browser/actions/agent_browser_fixture.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/live_browser_tab.h"
#include "support/base64.h"
#include "support/time.h"
#include "testing/process_files.h"

namespace quorvex::browser {
namespace {

using testing::AgentBrowserTest;
using testing::ref_of;

// Kills the browser processes whose command line names this test's data folder (its own browser
// only); how many it killed.
int kill_browser_started_on(const std::filesystem::path& data) {
  int killed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = quorvex::testing::read_process_file(entry.path() / "cmdline");
    if (cmdline.find(data.string()) == std::string::npos || cmdline.find("chromium") == std::string::npos) continue;
    if (::kill(std::stoi(name), SIGKILL) == 0) ++killed;
  }
  return killed;
}

constexpr const char* kFormPage = R"HTML(<!doctype html>
<title>Order form</title>
<body>
  <h1>Order</h1>
  <label for="name">Name</label> <input id="name" value="old">
  <button id="go" onclick="document.getElementById('out').textContent = 'Ordered by ' + document.getElementById('name').value">Place order</button>
  <form onsubmit="event.preventDefault(); document.getElementById('out').textContent = 'Submitted ' + document.getElementById('search').value">
    <input id="search" aria-label="Search">
  </form>
  <p id="out">Nothing yet</p>
  <a id="next" href="/second">Second page</a>
</body>)HTML";

constexpr const char* kSecondPage = R"HTML(<!doctype html><title>Second</title><body><p>The second page</p>
<button>Only here</button></body>)HTML";

TEST_F(AgentBrowserTest, RefusalsThatNeedNoBrowser) {
  const struct {
    const char* action;
    std::optional<std::string> url;
    std::optional<std::string> target;
    std::optional<std::string> arguments;
    const char* error;
  } cases[] = {
      {"", {}, {}, {}, "Unknown browser action: "},
      {" View ", {}, {}, {}, "Unknown browser action: view"},
      {"Go-Back-Later", {}, {}, {}, "Unknown browser action: go_back_later"},
      {"click", {}, {}, {}, "browser_interact action: click requires target (e.g. e7)."},
      {"type", {}, std::string("  "), {}, "browser_interact action: type requires target (e.g. e3)."},
      {"webmcp", {}, {}, {}, "browser_webmcp requires tool (exact name from the live WEBMCP list)."},
      {"webmcp", {}, std::string("add"), std::string("{oops"), "browser_webmcp arguments must be valid JSON."},
      {"webmcp", {}, std::string("add"), std::string("[1]"), "browser_webmcp arguments must be a JSON object."},
      {"click", {}, std::string("e1"), {}, "This chat has no live browser tab. Use browser_inspect_page to open one first."},
      {"snapshot", {}, {}, {}, "This chat has no live browser tab. Use browser_inspect_page to open one first."},
      {"inspect", {}, {}, {}, "browser_inspect_page requires url."},
      {"navigate", std::string("quorvex-app://index.html"), {}, {}, "That address is not open to the agent browser."},
      {"browse-page", std::string("Quorvex-Asset:/x.png"), {}, {}, "That address is not open to the agent browser."},
      {"inspect_page", std::string("chrome://crash"), {}, {}, "That address is not open to the agent browser."},
      {"inspect_page", std::string(" Chrome://Hang "), {}, {}, "That address is not open to the agent browser."},
  };
  for (const auto& each : cases) {
    BrowserActionRequest request;
    request.action = each.action;
    request.url = each.url;
    request.target = each.target;
    request.webmcp_arguments = each.arguments;
    request.chat_key = "chat";
    BrowserActionOutcome outcome = act(request);
    EXPECT_FALSE(outcome.ok) << each.action;
    EXPECT_EQ(outcome.error, each.error) << each.action;
    EXPECT_EQ(outcome.summary, each.error) << each.action;
    EXPECT_FALSE(outcome.has_loaded_tab) << each.action;
  }
  EXPECT_EQ(act("release", "chat").summary, "No working tab to release.");
  EXPECT_EQ(act("status", "chat").summary, "The agent browser is not running.");
  EXPECT_FALSE(agent_browser_running(browser_->process())) << "no refusal started the browser";
}

TEST_F(AgentBrowserTest, APageIsReadWithRefsAndItsControlsAreTypedIntoAndClicked) {
  serve("/form", kFormPage);
  BrowserActionOutcome opened = inspect(server_.url("/form"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  EXPECT_EQ(opened.summary, "Inspected " + server_.url("/form"));
  EXPECT_EQ(opened.title, "Order form");
  EXPECT_TRUE(opened.has_loaded_tab);
  ASSERT_TRUE(opened.snapshot.has_value());
  const std::string& snapshot = *opened.snapshot;
  EXPECT_NE(snapshot.find("URL: " + server_.url("/form")), std::string::npos) << snapshot;
  EXPECT_NE(snapshot.find("Title: Order form"), std::string::npos) << snapshot;
  EXPECT_NE(snapshot.find("Page structure (refs on actionable controls):"), std::string::npos) << snapshot;
  EXPECT_NE(snapshot.find("heading \"Order\""), std::string::npos) << snapshot;
  EXPECT_NE(opened.page_text->find("Nothing yet"), std::string::npos);
  std::string name_box = ref_of(snapshot, "textbox \"Name\"");
  std::string button = ref_of(snapshot, "button \"Place order\"");
  std::string search = ref_of(snapshot, "\"Search\"");
  ASSERT_FALSE(name_box.empty()) << snapshot;
  ASSERT_FALSE(button.empty()) << snapshot;
  ASSERT_FALSE(search.empty()) << snapshot;
  EXPECT_EQ(chats().last_steps("chat"), std::vector<std::string>{"Inspected " + server_.url("/form")});

  BrowserActionOutcome typed = act("type", "chat", name_box, "Ada");
  ASSERT_TRUE(typed.ok) << typed.summary;
  EXPECT_EQ(typed.summary, "Typed into " + name_box);
  BrowserActionOutcome clicked = act("click", "chat", button);
  ASSERT_TRUE(clicked.ok) << clicked.summary;
  EXPECT_EQ(clicked.summary, "Clicked " + button);
  BrowserActionOutcome text = act("page_text", "chat");
  ASSERT_TRUE(text.ok) << text.summary;
  EXPECT_NE(text.page_text->find("Ordered by Ada"), std::string::npos) << *text.page_text;

  BrowserActionRequest submit;
  submit.action = "type_text";
  submit.chat_key = "chat";
  submit.target = search;
  submit.text = "shoes";
  submit.submit = true;
  BrowserActionOutcome submitted = act(submit);
  ASSERT_TRUE(submitted.ok) << submitted.summary;
  EXPECT_EQ(submitted.summary, "Typed into " + search + " and pressed Enter");
  text = act("read_page_text", "chat");
  EXPECT_NE(text.page_text->find("Submitted shoes"), std::string::npos) << *text.page_text;

  BrowserActionOutcome by_selector = act("click", "chat", "#go");
  EXPECT_TRUE(by_selector.ok) << by_selector.summary;
  EXPECT_EQ(act("click", "chat", "#nothing-here").error, "No element matches #nothing-here.");
  EXPECT_EQ(act("click", "chat", "e999").error, "Unknown reference e999.");

  BrowserActionRequest scroll;
  scroll.action = "scroll";
  scroll.chat_key = "chat";
  scroll.amount = -300;
  EXPECT_EQ(act(scroll).summary, "Scrolled up 300 px");
  scroll.scroll_selector = "#next";
  EXPECT_EQ(act(scroll).summary, "Scrolled #next into view");
  BrowserActionRequest wait;
  wait.action = "WAIT";
  wait.chat_key = "chat";
  wait.seconds = 0.25;
  EXPECT_EQ(act(wait).summary, "Waited 0.25 s");

  BrowserActionOutcome where = act("read-url", "chat");
  EXPECT_EQ(where.summary, "URL: " + server_.url("/form") + "\nTitle: Order form");
  EXPECT_EQ(chats().last_steps("chat").back(), "Waited 0.25 s") << "reading the address records no step";
}

TEST_F(AgentBrowserTest, RefsOfAnOlderPageAreRefusedAndHistoryMovesBackAndForward) {
  serve("/form", kFormPage);
  serve("/second", kSecondPage);
  BrowserActionOutcome opened = inspect(server_.url("/form"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  std::string link = ref_of(*opened.snapshot, "link \"Second page\"");
  ASSERT_FALSE(link.empty()) << *opened.snapshot;
  BrowserActionOutcome followed = act("click", "chat", link);
  ASSERT_TRUE(followed.ok) << followed.summary;
  EXPECT_EQ(followed.url, server_.url("/second"));
  EXPECT_EQ(followed.title, "Second");
  EXPECT_EQ(act("click", "chat", link).error, "That reference belongs to an older page.");

  BrowserActionOutcome back = act("back", "chat");
  ASSERT_TRUE(back.ok) << back.summary;
  EXPECT_EQ(back.url, server_.url("/form"));
  EXPECT_EQ(back.summary, "Went back to " + server_.url("/form"));
  BrowserActionOutcome forward = act("go_forward", "chat");
  ASSERT_TRUE(forward.ok) << forward.summary;
  EXPECT_EQ(forward.url, server_.url("/second"));
  EXPECT_EQ(act("forward", "chat").error, "There is no later page in this tab.");

  BrowserActionOutcome fresh = act("snapshot", "chat");
  ASSERT_TRUE(fresh.ok) << fresh.summary;
  std::string only_here = ref_of(*fresh.snapshot, "button \"Only here\"");
  ASSERT_FALSE(only_here.empty()) << *fresh.snapshot;
  EXPECT_TRUE(act("click", "chat", only_here).ok);
}

TEST_F(AgentBrowserTest, AScreenshotIsAJpegInTheCapturesFolderThatExpiresInTwoDays) {
  serve("/form", kFormPage);
  ASSERT_TRUE(inspect(server_.url("/form"), "chat").ok);
  std::int64_t before = now_epoch_millis();
  for (bool full_page : {false, true}) {
    BrowserActionRequest request;
    request.action = "screenshot";
    request.chat_key = "chat";
    request.full_page = full_page;
    BrowserActionOutcome shot = act(request);
    ASSERT_TRUE(shot.ok) << shot.summary;
    ASSERT_TRUE(shot.screenshot_path.has_value());
    std::filesystem::path path = *shot.screenshot_path;
    EXPECT_EQ(path.parent_path(), data_.path() / "browser-captures");
    EXPECT_TRUE(path.filename().string().starts_with("capture_")) << path;
    EXPECT_EQ(path.extension(), ".jpg");
    EXPECT_EQ(shot.screenshot_mime, "image/jpeg");
    EXPECT_EQ(shot.screenshot_bytes, std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
    ASSERT_TRUE(shot.screenshot_expires_at_ms.has_value());
    EXPECT_GE(*shot.screenshot_expires_at_ms, static_cast<std::uint64_t>(before) + 48ULL * 3600 * 1000);
    EXPECT_EQ(shot.url, server_.url("/form"));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
  }
}

// What the tab gave for a screenshot's requests made one by one.
struct OneByOne {
  std::string error;
  std::string capture;
  std::string preview;
  std::string url;
};
OneByOne failed_one_by_one(std::string error) {
  OneByOne failed;
  failed.error = std::move(error);
  return failed;
}

// What a screenshot gives (the capture file, the window's preview, the page's place) is what the
// tab gives for the same requests made one after the other, each after the one before answered:
// for a capture of the viewport and one of the whole page, on a page scrolled down.
// (A capture of the viewport is taken beside the reads of the page's place and layout.)
TEST_F(AgentBrowserTest, AScreenshotGivesTheBytesOfItsRequestsMadeOneByOne) {
  std::string tall = "<!doctype html><title>Tall</title><body style=\"margin:0\">";
  for (int i = 0; i < 60; ++i) {
    tall += "<p style=\"height:40px;margin:0;background:hsl(" + std::to_string(i * 6) + ",60%,70%)\">Row " +
            std::to_string(i) + "</p>";
  }
  tall += "<script>scrollTo(0, 300)</script></body>";
  serve("/tall", tall);
  ASSERT_TRUE(inspect(server_.url("/tall"), "chat").ok);
  const std::optional<std::string> tab_id = chats().working_tab("chat");
  ASSERT_TRUE(tab_id.has_value());
  for (bool full_page : {false, true, false}) {
    BrowserActionRequest request;
    request.action = "screenshot";
    request.chat_key = "chat";
    request.full_page = full_page;
    BrowserActionOutcome shot = act(request);
    ASSERT_TRUE(shot.ok) << shot.summary;
    ASSERT_TRUE(shot.screenshot_path.has_value());
    std::ifstream file(*shot.screenshot_path, std::ios::binary);
    const std::string capture((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    const OneByOne alone = run<OneByOne>([&]() -> runtime::Task<OneByOne> {
      OneByOne got;
      auto launched = co_await ensure_agent_browser(*browser_, runtime::CancellationToken());
      if (!launched) co_return failed_one_by_one(launched.error());
      auto page = co_await cdp_attach_target(*launched, *tab_id, runtime::CancellationToken());
      if (!page) co_return failed_one_by_one(page.error());
      Json params{{"format", "jpeg"}, {"quality", 80}};
      if (full_page) {
        auto metrics = co_await cdp_request(**page, "Page.getLayoutMetrics");
        if (!metrics) co_return failed_one_by_one(metrics.error());
        const Json& size = (*metrics)["cssContentSize"];
        params["captureBeyondViewport"] = true;
        params["clip"] = Json{{"x", 0}, {"y", 0}, {"width", size["width"]}, {"height", size["height"]}, {"scale", 1}};
      }
      auto taken = co_await cdp_request(**page, "Page.captureScreenshot", std::move(params));
      if (!taken) co_return failed_one_by_one(taken.error());
      got.capture = base64_decode((*taken)["data"].get<std::string>()).value_or("");
      Json place{{"expression", "location.href"}, {"returnByValue", true}};
      auto where = co_await cdp_request(**page, "Runtime.evaluate", std::move(place));
      if (!where) co_return failed_one_by_one(where.error());
      got.url = (*where)["result"]["value"].get<std::string>();
      auto metrics = co_await cdp_request(**page, "Page.getLayoutMetrics");
      if (!metrics) co_return failed_one_by_one(metrics.error());
      const Json& viewport = (*metrics)["cssLayoutViewport"];
      const double width = viewport["clientWidth"].get<double>();
      Json clip{{"x", viewport["pageX"]}, {"y", viewport["pageY"]}, {"width", width},
                {"height", viewport["clientHeight"].get<double>()}, {"scale", std::min(1.0, 480 / width)}};
      Json preview_params{{"format", "jpeg"}, {"quality", 60}, {"clip", std::move(clip)}};
      auto preview = co_await cdp_request(**page, "Page.captureScreenshot", std::move(preview_params));
      if (!preview) co_return failed_one_by_one(preview.error());
      got.preview = "data:image/jpeg;base64," + (*preview)["data"].get<std::string>();
      co_await disconnect_page(**page);
      co_return got;
    });
    ASSERT_EQ(alone.error, "") << full_page;
    EXPECT_FALSE(capture.empty()) << full_page;
    // A capture of the whole page leaves the page where it puts it (scrolled back), so one taken again
    // after it is not the same picture: its bytes are compared for the viewport only.
    if (!full_page) {
      EXPECT_TRUE(capture == alone.capture) << capture.size() << " and " << alone.capture.size();
    }
    EXPECT_TRUE(shot.screenshot_preview.value_or("") == alone.preview) << full_page;
    EXPECT_EQ(shot.url, alone.url) << full_page;
  }
}

constexpr const char* kToolPage = R"HTML(<!doctype html><title>Calculator</title><body><p id="sum">No sum</p>
<script>
  const tools = [{
    name: 'add',
    description: 'Adds two numbers and shows the sum',
    inputSchema: {type: 'object', properties: {a: {type: 'number'}, b: {type: 'number'}}},
    execute: async ({a, b}) => { document.getElementById('sum').textContent = 'Sum ' + (a + b); return {sum: a + b}; },
  }, {
    name: 'explode',
    description: 'Always fails',
    execute: () => { throw new Error('boom'); },
  }];
  Object.defineProperty(navigator, 'modelContext', {value: {tools}, configurable: true});
</script></body>)HTML";

TEST_F(AgentBrowserTest, APagesWebMcpToolsAreListedAndRun) {
  serve("/tools", kToolPage);
  BrowserActionOutcome opened = inspect(server_.url("/tools"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  EXPECT_NE(opened.snapshot->find("WEBMCP tools (2) — call browser_webmcp with the exact name:\n"
                                  "- add: Adds two numbers and shows the sum\n"
                                  "  input: {\"properties\":{\"a\":{\"type\":\"number\"},\"b\":{\"type\":\"number\"}},"
                                  "\"type\":\"object\"}\n"
                                  "- explode: Always fails"),
            std::string::npos)
      << *opened.snapshot;
  EXPECT_TRUE(chats().chat_has_webmcp_tools("chat"));

  BrowserActionRequest call;
  call.action = "webmcp";
  call.chat_key = "chat";
  call.target = "add";
  call.webmcp_arguments = R"({"a":2,"b":3})";
  BrowserActionOutcome ran = act(call);
  ASSERT_TRUE(ran.ok) << ran.summary;
  EXPECT_EQ(ran.summary, R"(WebMCP tool add returned: {"sum":5})");
  EXPECT_NE(act("page_text", "chat").page_text->find("Sum 5"), std::string::npos);

  call.target = "explode";
  call.webmcp_arguments.reset();
  EXPECT_EQ(act(call).error, "WebMCP execute failed. boom");
  call.target = "missing";
  EXPECT_EQ(act(call).error, "WebMCP execute failed. No WebMCP tool named missing.");
}

TEST_F(AgentBrowserTest, AClosedTabIsForgottenAndReleaseClosesTheWorkingTab) {
  serve("/form", kFormPage);
  ASSERT_TRUE(inspect(server_.url("/form"), "a").ok);
  ASSERT_TRUE(inspect(server_.url("/form"), "b").ok);
  auto tab_a = chats().working_tab("a");
  auto tab_b = chats().working_tab("b");
  ASSERT_TRUE(tab_a.has_value() && tab_b.has_value());
  EXPECT_NE(*tab_a, *tab_b) << "each chat works in a tab of its own";
  LaunchedBrowser instance = *running_agent_browser(browser_->process());

  auto closed = run<Result<void>>([&]() -> runtime::Task<Result<void>> {
    co_return co_await cdp_close_target(instance, *tab_a, runtime::CancellationToken());
  });
  ASSERT_TRUE(closed.ok()) << closed.error();
  auto listed = [&](const std::string& id) {
    auto tabs = run<Result<std::vector<BrowserTab>>>([&]() -> runtime::Task<Result<std::vector<BrowserTab>>> {
      co_return co_await cdp_list_page_tabs(instance, runtime::CancellationToken());
    });
    return !tabs.ok() || std::any_of(tabs->begin(), tabs->end(), [&](const BrowserTab& tab) { return tab.id == id; });
  };
  for (int i = 0; i < 200 && listed(*tab_a); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(listed(*tab_a)) << "the browser let the tab go";
  BrowserActionOutcome gone = act("click", "a", "e1");
  EXPECT_EQ(gone.error, "This chat's browser tab is no longer open.");
  EXPECT_FALSE(gone.has_loaded_tab);
  EXPECT_EQ(chats().working_tab("a"), std::nullopt);
  EXPECT_TRUE(inspect(server_.url("/form"), "a").ok) << "a new working tab is opened";

  chats().set_flag("b", true);
  BrowserActionOutcome kept = act("release", "b");
  EXPECT_EQ(kept.summary, "Working tab kept for the user (handed off).");
  EXPECT_EQ(kept.handed_to_user, true);
  EXPECT_TRUE(kept.has_loaded_tab);
  BrowserActionOutcome released = act("release_working_tab", "b");
  EXPECT_EQ(released.summary, "Working tab released.");
  EXPECT_FALSE(released.has_loaded_tab);
  for (int i = 0; i < 200 && listed(*tab_b); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(listed(*tab_b)) << "the released tab was closed";

  run<bool>([&]() -> runtime::Task<bool> {
    co_await release_idle_browser_tab(*browser_, "a");
    co_return true;
  });
  EXPECT_EQ(chats().working_tab("a"), std::nullopt);
  EXPECT_EQ(act("status", "a").summary, "The agent browser (Google Chrome Beta) is running; this chat has no working tab.");
}

// A chat's working tab that was the browser's last one, closed in the browser's window: the next
// action on one of its refs says the tab is no longer open, whatever the action and whether or not the
// live section looked at the tab first; only then is it forgotten, and the next page opens afresh.
TEST_F(AgentBrowserTest, ALastTabClosedInTheBrowserIsToldAsClosedToTheNextActionOnItsRefs) {
  serve("/form", kFormPage);
  const struct {
    const char* chat;
    const char* action;
    std::optional<std::string> text;
    bool live_section_first;
  } cases[] = {
      {"click", "click", std::nullopt, false},
      {"type", "type", "Ada", false},
      {"click-after-live", "click", std::nullopt, true},
      {"type-after-live", "type", "Ada", true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.chat);
    ASSERT_TRUE(inspect(server_.url("/form"), each.chat).ok);
    const auto tab = chats().working_tab(each.chat);
    ASSERT_TRUE(tab.has_value());
    LaunchedBrowser instance = *running_agent_browser(browser_->process());
    auto tabs = run<Result<std::vector<BrowserTab>>>([&]() -> runtime::Task<Result<std::vector<BrowserTab>>> {
      co_return co_await cdp_list_page_tabs(instance, runtime::CancellationToken());
    });
    ASSERT_TRUE(tabs.ok() && tabs->size() == 1u) << "the chat's tab is the browser's only one";
    auto closed = run<Result<void>>([&]() -> runtime::Task<Result<void>> {
      co_return co_await cdp_close_target(instance, *tab, runtime::CancellationToken());
    });
    ASSERT_TRUE(closed.ok()) << closed.error();
    if (each.live_section_first) {
      auto live = run<std::optional<std::string>>([&]() -> runtime::Task<std::optional<std::string>> {
        co_return co_await mint_browser_live_text(*browser_, each.chat);
      });
      EXPECT_EQ(live, std::nullopt);
    }
    const BrowserActionOutcome gone = act(each.action, each.chat, "e1", each.text);
    EXPECT_EQ(gone.error, "This chat's browser tab is no longer open.");
    EXPECT_FALSE(gone.has_loaded_tab);
    EXPECT_EQ(chats().working_tab(each.chat), std::nullopt);
  }
  EXPECT_TRUE(inspect(server_.url("/form"), "click").ok) << "a new working tab is opened";
}

TEST_F(AgentBrowserTest, AStopEndsAnActionWaitingForAPageThatNeverAnswers) {
  runtime::CancellationToken cancel;
  server_.route("GET", "/never", [cancel](const quorvex::testing::RecordedRequest&,
                                          quorvex::testing::HttpResponseWriter& out) {
    cancel.cancel();
    out.pause(std::chrono::seconds(60));
  });
  BrowserActionRequest request;
  request.action = "navigate";
  request.url = server_.url("/never");
  request.chat_key = "chat";
  BrowserActionOutcome outcome = act(request, cancel);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "The browser action was stopped.");
}

TEST_F(AgentBrowserTest, APageThatNeverFinishesLoadingEndsTheInspectionWithAFailureAndWhatItShowed) {
  server_.route("GET", "/slow", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/html; charset=utf-8");
    out.write("<!doctype html><title>Slow</title><body><p>The first part</p>");
    out.pause(std::chrono::seconds(90));
  });
  BrowserActionOutcome outcome = inspect(server_.url("/slow"), "chat");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error,
            "The page did not finish loading within 20 seconds; what it shows so far is in the live browser section.");
  EXPECT_TRUE(outcome.has_loaded_tab);
  EXPECT_EQ(chats().last_steps("chat"), std::vector<std::string>{"Inspected " + server_.url("/slow")});
  // The live section that follows reads the page as far as it got instead of waiting the bound again.
  const auto started = std::chrono::steady_clock::now();
  auto live = run<std::optional<std::string>>([&]() -> runtime::Task<std::optional<std::string>> {
    co_return co_await mint_browser_live_text(*browser_, "chat");
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(live.has_value());
  EXPECT_NE(live->find("The first part"), std::string::npos) << *live;
}

TEST_F(AgentBrowserTest, AnInspectionWaitsForTheLoadEventOfAPageWhoseImageComesLate) {
  serve("/late", "<!doctype html><title>Loading</title><body><p>Gallery</p><img src=\"/late.png\">"
                 "<script>addEventListener('load', () => { document.title = 'Loaded'; })</script></body>");
  server_.route("GET", "/late.png", [](const quorvex::testing::RecordedRequest&,
                                       quorvex::testing::HttpResponseWriter& out) {
    out.pause(std::chrono::seconds(3));
    out.respond(404, "", "image/png");
  });
  BrowserActionOutcome outcome = inspect(server_.url("/late"), "chat");
  ASSERT_TRUE(outcome.ok) << outcome.summary;
  EXPECT_EQ(outcome.title, "Loaded");
}

// A page that answers a click a moment later (a change of its document, a navigation begun from a
// timer) is read after that answer, not before it.
TEST_F(AgentBrowserTest, AClickIsReadAfterThePageAnsweredIt) {
  serve("/later", "<!doctype html><title>Before</title><body>"
                  "<button onclick=\"setTimeout(() => { document.title = 'Changed'; }, 30)\">Change</button>"
                  "<button onclick=\"setTimeout(() => { location = '/next'; }, 30)\">Leave</button>"
                  "<button onclick=\"setTimeout(() => { document.title = 'Going'; location = '/next'; }, 30)\">"
                  "Change and leave</button>"
                  "<button onclick=\"let n = 0; setInterval(() => { document.title = 'Tick ' + ++n; }, 20)\">"
                  "Keep changing</button></body>");
  serve("/next", "<!doctype html><title>Next</title><body><p>The next page</p>"
                 "<img src=\"/next.png\"><script>addEventListener('load', () => { document.title = 'Next, loaded'; })"
                 "</script></body>");
  server_.route("GET", "/next.png", [](const quorvex::testing::RecordedRequest&,
                                       quorvex::testing::HttpResponseWriter& out) {
    out.pause(std::chrono::milliseconds(300));
    out.respond(404, "", "image/png");
  });
  for (const char* button : {"Change", "Leave", "Change and leave", "Keep changing"}) {
    BrowserActionOutcome opened = inspect(server_.url("/later"), "chat");
    ASSERT_TRUE(opened.ok) << opened.summary;
    const std::string ref = ref_of(*opened.snapshot, std::string("button \"") + button + "\"");
    ASSERT_FALSE(ref.empty()) << *opened.snapshot;
    BrowserActionOutcome clicked = act("click", "chat", ref);
    ASSERT_TRUE(clicked.ok) << clicked.summary;
    if (std::string(button) == "Change") {
      EXPECT_EQ(clicked.title, "Changed");
    } else if (std::string(button) == "Keep changing") {
      EXPECT_TRUE(clicked.title.value_or("").starts_with("Tick ")) << clicked.title.value_or("");
    } else {
      EXPECT_EQ(clicked.url, server_.url("/next"));
      EXPECT_EQ(clicked.title, "Next, loaded") << "read after the next page's load";
    }
  }
}

TEST_F(AgentBrowserTest, AHungPageEndsTheActionWithAFailureInsteadOfAHang) {
  serve("/hang", "<!doctype html><title>Hang</title><body><button onclick=\"for (;;) {}\">Freeze</button></body>");
  BrowserActionOutcome opened = inspect(server_.url("/hang"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  std::string freeze = ref_of(*opened.snapshot, "button \"Freeze\"");
  ASSERT_FALSE(freeze.empty()) << *opened.snapshot;
  BrowserActionOutcome clicked = act("click", "chat", freeze);
  EXPECT_FALSE(clicked.ok);
  EXPECT_TRUE(clicked.error.value_or("").starts_with("CDP timeout waiting for ")) << clicked.summary;
}

TEST_F(AgentBrowserTest, AThrowingPageIsReadAndAKilledBrowserEndsTheActionWithAFailure) {
  serve("/throws", "<!doctype html><title>Broken</title><body><p>Still shown</p>"
                   "<script>throw new Error('page script failed')</script></body>");
  BrowserActionOutcome opened = inspect(server_.url("/throws"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  EXPECT_NE(opened.page_text->find("Still shown"), std::string::npos);

  ASSERT_GT(kill_browser_started_on(data_.path()), 0);
  BrowserActionOutcome after = act("snapshot", "chat");
  EXPECT_FALSE(after.ok) << after.summary;
  EXPECT_FALSE(after.error.value_or("").empty());
  BrowserActionOutcome again = inspect(server_.url("/throws"), "chat");
  EXPECT_TRUE(again.ok) << again.summary;
}

TEST_F(AgentBrowserTest, ACrashedTabIsClosedAndTheNextInspectionOpensAFreshOne) {
  serve("/fine", "<!doctype html><title>Fine</title><body><p>A fine page</p></body>");
  ASSERT_TRUE(inspect(server_.url("/fine"), "chat").ok);
  const std::optional<std::string> crashed = chats().working_tab("chat");
  ASSERT_TRUE(crashed.has_value());
  // The page's renderer is brought down over the protocol, as a crashing page would be.
  const std::string answer = run<std::string>([&]() -> runtime::Task<std::string> {
    auto launched = co_await ensure_agent_browser(*browser_, runtime::CancellationToken());
    if (!launched) co_return launched.error();
    auto page = co_await cdp_attach_target(*launched, *crashed, runtime::CancellationToken());
    if (!page) co_return page.error();
    (*page)->request_timeout = std::chrono::seconds(10);
    auto sent = co_await cdp_request(**page, "Page.crash");
    co_return sent ? std::string("answered") : sent.error();
  });
  EXPECT_EQ(answer, "The page crashed.");

  BrowserActionOutcome after = act("snapshot", "chat");
  EXPECT_FALSE(after.ok);
  EXPECT_EQ(after.error, std::string(kWorkingTabCrashed));
  EXPECT_EQ(chats().working_tab("chat"), std::nullopt);
  BrowserActionOutcome again = inspect(server_.url("/fine"), "chat");
  ASSERT_TRUE(again.ok) << again.summary;
  EXPECT_NE(again.snapshot->find("A fine page"), std::string::npos);
  EXPECT_NE(chats().working_tab("chat"), crashed);
}

TEST_F(AgentBrowserTest, ANavigationThatGetsNoAnswerIsBoundedOnceAndTheNextPageOpensInAFreshTab) {
  serve("/fine", "<!doctype html><title>Fine</title><body><p>A fine page</p></body>");
  server_.route("GET", "/held", [](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.pause(std::chrono::seconds(90));
  });
  ASSERT_TRUE(inspect(server_.url("/fine"), "chat").ok);
  BrowserActionOutcome held = inspect(server_.url("/held"), "chat");
  EXPECT_FALSE(held.ok);
  EXPECT_EQ(held.error, "Could not open " + server_.url("/held") +
                            ": it did not answer in time. Its tab was closed; the next page opens in a fresh one.");
  EXPECT_EQ(chats().working_tab("chat"), std::nullopt);
  BrowserActionOutcome next = inspect(server_.url("/fine"), "chat");
  ASSERT_TRUE(next.ok) << next.summary;
  EXPECT_NE(next.snapshot->find("A fine page"), std::string::npos);
}

TEST_F(AgentBrowserTest, TypedTextReachesThePageAsKeyPresses) {
  serve("/keys", R"HTML(<!doctype html><title>Keys</title><body>
<input id="box" aria-label="Search box">
<p id="log">none</p>
<script>
const seen = {down: 0, press: 0, up: 0, input: 0, codes: []};
const box = document.getElementById('box');
box.addEventListener('keydown', e => { seen.down++; seen.codes.push(e.key + ':' + e.keyCode); });
box.addEventListener('keypress', () => seen.press++);
box.addEventListener('keyup', () => seen.up++);
box.addEventListener('input', () => seen.input++);
box.addEventListener('keyup', () => {
  document.getElementById('log').textContent =
      `down ${seen.down} press ${seen.press} up ${seen.up} input ${seen.input} value ${box.value} keys ${seen.codes.join(',')}`;
});
</script></body>)HTML");
  BrowserActionOutcome opened = inspect(server_.url("/keys"), "chat");
  ASSERT_TRUE(opened.ok) << opened.summary;
  const std::string box = ref_of(*opened.snapshot, "Search box");
  ASSERT_FALSE(box.empty()) << *opened.snapshot;
  ASSERT_TRUE(act("type", "chat", box, "Ab 1é").ok);
  BrowserActionOutcome read = act("snapshot", "chat");
  ASSERT_TRUE(read.ok) << read.summary;
  EXPECT_NE(read.page_text->find("down 5 press 5 up 5 input 5 value Ab 1é keys A:65,b:66, :32,1:49,é:0"),
            std::string::npos)
      << *read.page_text;
}

TEST_F(AgentBrowserTest, APopupThatAClickOpensBecomesTheWorkingTabAndTheResultSaysSo) {
  serve("/opener", R"HTML(<!doctype html><title>Opener</title><body>
<a href="/second" target="_blank">Open in a new tab</a>
<button onclick="window.open('/second?by=script')">Pop up</button></body>)HTML");
  serve("/second", kSecondPage);
  for (const auto& [what, address] : {std::pair{std::string("link \"Open in a new tab\""), server_.url("/second")},
                                      std::pair{std::string("button \"Pop up\""), server_.url("/second?by=script")}}) {
    ASSERT_TRUE(inspect(server_.url("/opener"), "chat").ok);
    BrowserActionOutcome page = act("snapshot", "chat");
    const std::string ref = ref_of(*page.snapshot, what);
    ASSERT_FALSE(ref.empty()) << *page.snapshot;
    const std::optional<std::string> before = chats().working_tab("chat");
    BrowserActionOutcome clicked = act("click", "chat", ref);
    ASSERT_TRUE(clicked.ok) << clicked.summary;
    EXPECT_EQ(clicked.summary, "Clicked " + ref + "; the page opened a new tab, which is now the working tab: " + address);
    EXPECT_EQ(clicked.url, address);
    EXPECT_NE(chats().working_tab("chat"), before);
    BrowserActionOutcome read = act("snapshot", "chat");
    ASSERT_TRUE(read.ok) << read.summary;
    EXPECT_NE(read.snapshot->find("The second page"), std::string::npos) << *read.snapshot;
  }
}

}  // namespace
}  // namespace quorvex::browser
