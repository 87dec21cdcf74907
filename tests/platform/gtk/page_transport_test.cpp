// The window's own page and the core over the app's scheme, through the real window backend and
// the real bridge script: calls posted, answers and events read from the page's feed.

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/gtk_test_support.h"
#include "platform/gtk/page_feed.h"
#include "platform/gtk/page_transport.h"
#include "shell/backend.h"
#include "shell/bridge_protocol.h"
#include "shell/bridge_script.h"
#include "support/json.h"

namespace {
std::atomic<int> javascript_contexts_made{0};
}  // namespace

// Every JavaScript context this process makes passes here (the test program exports the name,
// so WebKit's call resolves to it) before JavaScriptCore makes it.
extern "C" __attribute__((visibility("default"))) void* JSGlobalContextCreate(void* global_class) {
  using Create = void* (*)(void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "JSGlobalContextCreate"));
  ++javascript_contexts_made;
  return real(global_class);
}

namespace quorvex::platform::gtk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace quorvex::platform::gtk::testing;

// One call of a window's own page, as the shell gets it.
struct PageCall {
  std::string label;
  std::uint64_t document = 0;
  std::uint64_t id = 0;
  std::string command;
  Json args;
};

class PageTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages_ = std::make_shared<TestPages>();
    backend_ = make_gtk_backend(TestPages::lookup(pages_));
  }

  // Each call of a window's own page goes to `on_call`; any other document's message is kept
  // and refused.
  void take_calls(std::function<void(const PageCall&)> on_call) {
    shell::BackendCallbacks callbacks;
    callbacks.on_page_message = [this, on_call](shell::PageSender sender, std::string text) {
      if (sender.context != shell::permissions::CallContext::Local) {
        remote_messages_.push_back(text);
        sender.reply(false, "refused");
        return;
      }
      auto read = shell::bridge::read_page_message(text);
      auto* call = std::get_if<shell::bridge::PageCall>(&read);
      ASSERT_NE(call, nullptr) << text;
      PageCall page_call{sender.label, sender.document, call->id, call->command, std::get<Json>(call->args)};
      commands_.push_back(page_call.command);
      on_call(page_call);
    };
    backend_->set_callbacks(std::move(callbacks));
  }

  void answer(const PageCall& call, const std::string& json_text, bool ok = true) {
    backend_->settle_call(call.label, call.document, call.id, shell::Answer{ok, json_text});
  }

  void emit(const std::string& event, Json payload) {
    backend_->deliver_event(shell::EventMessage{event, "", std::move(payload)});
  }

  // Opens the main window on /index.html with the real bridge script (and `extra` after it).
  void open_main(const std::string& extra = "") {
    shell::WindowConfig config;
    config.label = "main";
    config.page = "index.html";
    config.width = 640;
    config.height = 480;
    ASSERT_TRUE(backend_->create_window(config, shell::bridge::bridge_script("main") + extra).ok());
  }

  std::shared_ptr<TestPages> pages_;
  std::unique_ptr<shell::Backend> backend_;
  std::vector<std::string> commands_;
  std::vector<std::string> remote_messages_;
};

// Calls posted in a burst arrive in order; answers and events sent between them reach the page in
// the order they were sent, each handed over in a task of its own (what an answer's promise set
// going has run before the next event is heard, as when each was a script run in the page).
TEST_F(PageTransportTest, ABurstOfCallsAndEventsKeepsItsOrder) {
  pages_->add_html("/index.html", R"HTML(<!doctype html><script>
const { core, event } = window.__QUORVEX__;
const seen = [];
event.listen('tick', (e) => seen.push('e' + e.payload.n));
const held = [];
for (let n = 0; n < 300; n++) {
  held.push(core.invoke('hold', { n }).then((v) => v).then((v) => v).then((v) => v).then((v) => seen.push('c' + v.n)));
}
core.invoke('go').then(() => Promise.all(held)).then(() => core.invoke('report', { seen }));
</script>)HTML");
  std::vector<PageCall> held;
  std::vector<int> held_order;
  Json seen;
  take_calls([&](const PageCall& call) {
    if (call.command == "hold") {
      held.push_back(call);
      held_order.push_back(call.args["n"].get<int>());
    } else if (call.command == "go") {
      for (std::size_t i = 0; i < held.size(); ++i) {
        emit("tick", Json{{"n", i}});
        answer(held[i], Json{{"n", i}}.dump());
      }
      answer(call, "null");
    } else if (call.command == "report") {
      seen = call.args["seen"];
      answer(call, "null");
      backend_->request_exit(0);
    }
  });
  EXPECT_EQ(run_bounded(*backend_, [&] { open_main(); }), 0);

  ASSERT_EQ(held_order.size(), 300u);
  for (int n = 0; n < 300; ++n) EXPECT_EQ(held_order[n], n);
  Json expected = Json::array();
  for (int n = 0; n < 300; ++n) {
    expected.push_back("e" + std::to_string(n));
    expected.push_back("c" + std::to_string(n));
  }
  EXPECT_EQ(seen, expected);
  EXPECT_THAT(remote_messages_, IsEmpty());
}

// A text of some megabytes, with line breaks, quotes, backslashes, line separators and characters
// of every UTF-8 length, goes to the core in a call and comes back whole in its answer (written
// over several lines) and in an event.
TEST_F(PageTransportTest, ALargeTextCrossesWholeBothWays) {
  pages_->add_html("/index.html", R"HTML(<!doctype html><meta charset="utf-8"><script>
const { core, event } = window.__QUORVEX__;
const unit = 'ab\n"c\\\u2028d\u00e9\u20ac\u{1F600}\r\t';
const text = unit.repeat(Math.ceil(3000000 / unit.length));
const heard = new Promise((done) => event.listen('large', (e) => done(e.payload.text)));
core.invoke('echo', { text }).then(async (answer) => {
  const echoed = await heard;
  core.invoke('report', { length: text.length, answer: answer.text === text, event: echoed === text });
});
</script>)HTML");
  Json report;
  std::size_t received = 0;
  take_calls([&](const PageCall& call) {
    if (call.command == "echo") {
      received = call.args["text"].get<std::string>().size();
      emit("large", call.args);
      answer(call, call.args.dump(2));
    } else if (call.command == "report") {
      report = call.args;
      answer(call, "null");
      backend_->request_exit(0);
    }
  });
  EXPECT_EQ(run_bounded(*backend_, [&] { open_main(); }), 0);
  EXPECT_GT(received, 3000000u);
  EXPECT_EQ(report["answer"], true);
  EXPECT_EQ(report["event"], true);
  EXPECT_GE(report["length"].get<std::size_t>(), 3000000u);
}

// Only the window's own page, through its transport, speaks for the window: a post or a feed asked
// for without the window's key, or with a made-up one, is refused, from the page itself or from a
// frame of another origin inside it; the shell never hears those calls.
TEST_F(PageTransportTest, RequestsWithoutTheWindowsKeyAreRefused) {
  pages_->add_html("/index.html", R"HTML(<!doctype html><script>
const statuses = {};
const call = JSON.stringify({ id: 1, cmd: 'forged', args: {} });
const body = call.length + '\n' + call;
const document_id = { 'Quorvex-Page-Document': '0123456789abcdef0123456789abcdef' };
const attempt = (name, path, init) => fetch(path, init).then((r) => { statuses[name] = r.status; }, () => { statuses[name] = 'failed'; });
const framed = new Promise((done) => window.addEventListener('message', (e) => done(e.data)));
(async () => {
  await attempt('post without key', '/.page-calls', { method: 'POST', headers: document_id, body });
  await attempt('post with a made-up key', '/.page-calls',
    { method: 'POST', headers: { ...document_id, 'Quorvex-Page-Key': 'guessed' }, body });
  await attempt('feed without key', '/.page-feed', { headers: document_id });
  await attempt('feed with a made-up key', '/.page-feed', { headers: { ...document_id, 'Quorvex-Page-Key': 'guessed' } });
  const frame = document.createElement('iframe');
  frame.src = 'quorvex-asset://localhost/srv/site/forge.html';
  document.body.appendChild(frame);
  statuses.frame = await framed;
  window.__QUORVEX__.core.invoke('report', { statuses });
})();
</script><body></body>)HTML");
  backend_->set_local_file_source([&](const std::string&, const std::filesystem::path& path, shell::LocalFileReply reply) {
    if (path != "/srv/site/forge.html") {
      reply(Err("not here"));
      return;
    }
    reply(shell::LocalFile{"text/html", "<!doctype html><script>"
                                        "const call = JSON.stringify({id: 1, cmd: 'forged', args: {}});"
                                        "fetch('quorvex-app://localhost/.page-calls', {method: 'POST', mode: 'no-cors',"
                                        " body: call.length + '\\n' + call}).then(() => 'sent', () => 'failed')"
                                        ".then((r) => parent.postMessage(r, '*'));</script>"});
  });
  Json statuses;
  take_calls([&](const PageCall& call) {
    if (call.command == "report") {
      statuses = call.args["statuses"];
      answer(call, "null");
      backend_->request_exit(0);
    }
  });
  EXPECT_EQ(run_bounded(*backend_, [&] { open_main(); }), 0);
  EXPECT_EQ(statuses, Json::parse(R"({"post without key":403,"post with a made-up key":403,"feed without key":403,)"
                                  R"("feed with a made-up key":403,"frame":"sent"})"));
  EXPECT_THAT(commands_, ElementsAre("report"));
  EXPECT_THAT(remote_messages_, IsEmpty());
}

// An event sent before the page has loaded waits for it. After a reload the new document's calls
// get their own answers: the answer of a call the old document made (with the same id) does not
// reach it, and the events sent on go to the new document.
TEST_F(PageTransportTest, AReloadedPageGetsItsOwnAnswersAndTheEventsSentBeforeItLoaded) {
  pages_->add_html("/index.html", R"HTML(<!doctype html><script>
const { core, event } = window.__QUORVEX__;
if (!sessionStorage.getItem('loaded')) {
  sessionStorage.setItem('loaded', 'once');
  core.invoke('first');
  window.__early.then((early) => core.invoke('ack', { early })).then(() => location.reload());
} else {
  const after = new Promise((done) => event.listen('after', (e) => done(e.payload)));
  core.invoke('second').then(async (answer) => core.invoke('report', { answer, after: await after }));
}
</script>)HTML");
  std::vector<PageCall> calls;
  Json early;
  Json report;
  take_calls([&](const PageCall& call) {
    calls.push_back(call);
    if (call.command == "ack") {
      early = call.args["early"];
      answer(call, "null");
    } else if (call.command == "second") {
      answer(calls.front(), R"("for the old document")");
      emit("after", Json{{"n", 2}});
      answer(call, R"("for the new document")");
    } else if (call.command == "report") {
      report = call.args;
      answer(call, "null");
      backend_->request_exit(0);
    }
  });
  EXPECT_EQ(run_bounded(*backend_, [&] {
              open_main("window.__early = new Promise((done) => window.__QUORVEX__.event.listen('early',"
                        " (e) => done([e.payload])));");
              emit("early", Json{{"n", 1}});
            }),
            0);
  EXPECT_EQ(early, Json::parse(R"([{"n":1}])"));
  EXPECT_EQ(report, Json::parse(R"({"answer":"for the new document","after":{"n":2}})"));
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].command, "first");
  EXPECT_EQ(calls[2].command, "second");
  EXPECT_EQ(calls[0].id, calls[2].id);  // the same id in both documents
  EXPECT_NE(calls[0].document, calls[2].document);
}

// The window's own page, from its start through calls, answers and events, makes no JavaScript
// context in this process; a frame's script message (answered through its promise) does, which
// shows the count sees them.
TEST_F(PageTransportTest, TheWindowsOwnPageMakesNoJavaScriptContextHere) {
  pages_->add_html("/index.html", R"HTML(<!doctype html><script>
const { core, event } = window.__QUORVEX__;
event.listen('ping', (e) => core.invoke('pong', e.payload).then(() => {
  window.addEventListener('message', () => core.invoke('done'));
  const frame = document.createElement('iframe');
  frame.src = '/frame.html';
  document.body.appendChild(frame);
}));
core.invoke('hello', { n: 1 }).then((v) => core.invoke('answered', v));
</script><body></body>)HTML");
  pages_->add_html("/frame.html", "<!doctype html><script>"
                                  "window.webkit.messageHandlers.quorvex.postMessage('from a frame')"
                                  ".catch(() => parent.postMessage('refused', '*'));</script>");
  // A context an earlier test of this process made may still be shared: then none is made here.
  const int made_before = javascript_contexts_made;
  int made_by_the_page = -1;
  int made_by_the_frame = -1;
  take_calls([&](const PageCall& call) {
    if (call.command == "hello") {
      answer(call, R"({"n":2})");
    } else if (call.command == "answered") {
      emit("ping", call.args);
      answer(call, "null");
    } else if (call.command == "pong") {
      made_by_the_page = javascript_contexts_made - made_before;
      answer(call, "null");
    } else if (call.command == "done") {
      made_by_the_frame = javascript_contexts_made - made_before - made_by_the_page;
      answer(call, "null");
      backend_->request_exit(0);
    }
  });
  EXPECT_EQ(run_bounded(*backend_, [&] { open_main(); }), 0);
  EXPECT_THAT(commands_, ElementsAre("hello", "answered", "pong", "done"));
  EXPECT_THAT(remote_messages_, ElementsAre("from a frame"));
  EXPECT_EQ(made_by_the_page, 0);
  if (made_before == 0) {
    EXPECT_GT(made_by_the_frame, 0);
  }
}

// A posted body is a sequence of "<byte count>\n<text>"; anything else is refused whole.
TEST(PostedMessages, AreReadByTheirByteCounts) {
  using Messages = std::optional<std::vector<std::string>>;
  const struct {
    std::string body;
    Messages expected;
  } cases[] = {
      {"", Messages(std::vector<std::string>{})},
      {"2\nab", Messages({"ab"})},
      {"0\n3\na\nb", Messages({"", "a\nb"})},
      {"4\n\xC3\xA9\n!1\nx", Messages({"\xC3\xA9\n!", "x"})},
      {"3\nab", std::nullopt},       // shorter than it says
      {"2\nabc", std::nullopt},      // a rest without its count
      {"\nab", std::nullopt},        // no count
      {"-1\nab", std::nullopt},      // not a count
      {"2 \nab", std::nullopt},
      {"99999999999999999999999\nab", std::nullopt},
      {"2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_posted_messages(c.body), c.expected) << c.body;

  EXPECT_TRUE(is_document_id("0123456789abcdef0123456789abcdef"));
  for (const char* id : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                         "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde\n"}) {
    EXPECT_FALSE(is_document_id(id)) << id;
  }
}

// A feed dropped while WebKit had read part of a record hands that record on whole: the page
// keeps only whole lines, so what it had of it is gone with the old feed's reader.
TEST(PageFeedRecords, AFeedLeftMidRecordHandsOnThatRecordWhole) {
  PageFeed feed;
  GInputStream* stream = feed.stream();
  feed.push(FeedRecord{1, "[1,true,\"first\"]\n"});
  feed.push(FeedRecord{1, "[2,true,\"second\"]\n"});
  char part[5];
  ASSERT_EQ(g_input_stream_read(stream, part, sizeof part, nullptr, nullptr), 5);
  const std::deque<FeedRecord> unread = feed.take_unread();
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0].text, "[1,true,\"first\"]\n");
  EXPECT_EQ(unread[1].text, "[2,true,\"second\"]\n");
  g_object_unref(stream);
}

}  // namespace
}  // namespace quorvex::platform::gtk
