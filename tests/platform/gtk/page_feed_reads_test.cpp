// The page's feed reader (the transport prelude) under Node against a feed served on 127.0.0.1 the way
// the app's scheme serves it: one long response of newline-ended records, each arriving in a read of its
// own, kept open for the document's life. What the reader holds must not grow with the records read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/gtk/page_transport.h"
#include "support/json.h"
#include "testing/child_process.h"

namespace quorvex::platform::gtk {
namespace {

std::optional<std::filesystem::path> find_node() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/usr/local/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    auto end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Serves the feed, installs the page's side of the bridge (the records' receiver), runs the prelude, then
// writes records one at a time, each once the one before it was handed over. After a first stretch and
// after a ten times longer one it counts the promises alive (a full collection first). The core then ends
// the feed once; the reader opens it again and the records after it arrive too.
constexpr const char* kHarness = R"JS(
const http = require('node:http');
const v8 = require('node:v8');
const assert = require('node:assert');
globalThis.window = globalThis;
window.addEventListener = () => {};
const errors = [];
console.error = (...parts) => errors.push(parts.join(' '));
const seen = [];
window.__QUORVEX_IPC__ = Object.freeze({ settle() {}, event(record) { seen.push(record.payload.n); } });
const feeds = [];
const server = http.createServer((request, response) => {
  if (request.url === '/feed') {
    response.writeHead(200, { 'content-type': 'application/octet-stream' });
    response.flushHeaders();
    feeds.push(response);
    return;
  }
  response.writeHead(204);
  response.end();
});
const until = async (test) => { while (!test()) await new Promise((resolve) => setTimeout(resolve, 1)); };
let written = 0;
async function write(count) {
  for (let i = 0; i < count; i++) {
    const n = written++;
    feeds[feeds.length - 1].write(JSON.stringify({ event: 'vantor://host-turn-feed', payload: { n, text: 'x'.repeat(n % 300) } }) + '\n');
    await until(() => seen.length === written);
  }
}
const promisesAlive = () => v8.queryObjects(Promise, { format: 'count' });
server.listen(0, '127.0.0.1', async () => {
  try {
    const base = 'http://127.0.0.1:' + server.address().port;
    PRELUDE(base);
    await until(() => feeds.length === 1);
    await write(SHORT);
    const afterShort = promisesAlive();
    await write(LONG);
    const afterLong = promisesAlive();
    feeds[0].end();
    await until(() => feeds.length === 2);
    await write(10);
    assert.deepStrictEqual(seen, Array.from({ length: written }, (_, n) => n));
    assert.deepStrictEqual(errors, []);
    console.log(JSON.stringify({ afterShort, afterLong, handed: seen.length }));
    process.exit(0);
  } catch (error) {
    console.log('FAILED: ' + (error && error.stack || error));
    process.exit(1);
  }
});
)JS";

struct FeedRun {
  testing::ChildResult child;
  Json figures;
};

FeedRun read_feed_under_node(const std::filesystem::path& node, int short_stretch, int long_stretch) {
  // The prelude's own text, called with the served addresses in place of the app's scheme.
  const std::string prelude = page_transport_prelude("window-key");
  const std::string body = prelude.substr(0, prelude.rfind(")("));
  std::string program = kHarness;
  auto put = [&](const std::string& name, const std::string& value) { program.replace(program.find(name), name.size(), value); };
  put("PRELUDE(base);", "(0, eval)(" + Json(body + ")").dump() +
                            ")('window-key', base + '/calls', base + '/feed', 'x-quorvex-key', 'x-quorvex-document');");
  put("SHORT", std::to_string(short_stretch));
  put("LONG", std::to_string(long_stretch));

  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorvex-feed-reads-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  std::filesystem::path script = dir / "feed_reads.js";
  {
    std::ofstream out(script);
    out << program;
  }
  testing::ChildOptions options;
  options.args = {"--no-warnings", script.string()};
  options.timeout = std::chrono::seconds(120);
  FeedRun run{testing::run_child(node, options), Json()};
  std::filesystem::remove_all(dir);
  const auto line = run.child.out.rfind('{');
  if (run.child.exit_code == 0 && line != std::string::npos) run.figures = Json::parse(run.child.out.substr(line), nullptr, false);
  return run;
}

// A long chat hands the page thousands of records through one feed response. Each read used to return
// the next one, so every chunk's promise stayed locked to the next for the feed's whole life.
TEST(PageFeedReads, KeepNoPromisePerRecordOverALongFeed) {
  auto node = find_node();
  if (!node) GTEST_SKIP() << "node is not installed";

  const int short_stretch = 300;
  const int long_stretch = 3000;
  auto run = read_feed_under_node(*node, short_stretch, long_stretch);
  ASSERT_EQ(run.child.exit_code, 0) << run.child.out << run.child.err;
  ASSERT_TRUE(run.figures.is_object()) << run.child.out;
  EXPECT_EQ(run.figures["handed"].get<int>(), short_stretch + long_stretch + 10);
  const int after_short = run.figures["afterShort"].get<int>();
  const int after_long = run.figures["afterLong"].get<int>();
  // Ten times the records leave as many promises alive, give or take the few of the reads in flight.
  EXPECT_LE(after_long - after_short, 20) << "promises alive after " << short_stretch << " records: " << after_short
                                          << ", after " << long_stretch << " more: " << after_long;
}

}  // namespace
}  // namespace quorvex::platform::gtk
