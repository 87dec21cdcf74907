// Runs the page's scripting object under Node with a fake transport: calls,
// answers, event scopes, unlisten and the scripts the core sends to pages.
#include "shell/bridge_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"
#include "shell/bridge_protocol.h"
#include "testing/child_process.h"

namespace quorvex::shell {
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

// Stands in for the backend's prelude: a transport that keeps what the page posts.
constexpr const char* kPrelude = R"JS(
globalThis.window = globalThis;
const posted = [];
window.__QUORVEX_TRANSPORT__ = { post: (text) => posted.push(JSON.parse(text)) };
const quietErrors = [];
console.error = (...parts) => quietErrors.push(parts.join(' '));
)JS";

constexpr const char* kChecks = R"JS(
const assert = require('assert');
(async () => {
  const q = window.__QUORVEX__;
  assert.strictEqual(q.metadata.currentWindow.label, 'main');
  assert.strictEqual(q.metadata.currentWebview.label, 'main');
  assert.strictEqual(q.window.label, 'main');
  // No Remote Control addresses were set: each is null.
  assert.deepStrictEqual(q.metadata.remoteControl, { brokerUrl: null, registryUrl: null, pageUrl: null });

  // Calls: posted as {id, cmd, args}; settled once by id.
  const first = q.core.invoke('vantor_desktop_platform');
  const second = q.core.invoke('vantor_read_file', { path: '/a' });
  assert.deepStrictEqual(posted[0], { id: 1, cmd: 'vantor_desktop_platform', args: {} });
  assert.deepStrictEqual(posted[1], { id: 2, cmd: 'vantor_read_file', args: { path: '/a' } });
  window.__QUORVEX_IPC__.settle(2, false, 'Open folder required for file read.');
  window.__QUORVEX_IPC__.settle(1, true, 'linux');
  window.__QUORVEX_IPC__.settle(1, true, 'twice');  // ignored
  window.__QUORVEX_IPC__.settle(99, true, null);    // unknown: ignored
  assert.strictEqual(await first, 'linux');
  await assert.rejects(second, (e) => e === 'Open folder required for file read.');
  // A refusal of the permission table also reaches the console; other failures do not.
  assert.ok(!quietErrors.some((text) => text.includes('Open folder required')));
  const refused = q.core.invoke('plugin:window|set_title', { value: 't' });
  window.__QUORVEX_IPC__.settle(posted[posted.length - 1].id, false, 'Command plugin:window|set_title not allowed by ACL');
  await assert.rejects(refused, (e) => e === 'Command plugin:window|set_title not allowed by ACL');
  assert.ok(quietErrors.includes('[desktop] Command plugin:window|set_title not allowed by ACL'));
  await assert.rejects(q.core.invoke('x', [1, 2]), (e) => typeof e === 'string');
  await assert.rejects(q.core.invoke(''), (e) => typeof e === 'string');
  const nullArgs = q.core.invoke('vantor_null_args', null);
  assert.deepStrictEqual(posted[posted.length - 1].args, {});
  window.__QUORVEX_IPC__.settle(posted[posted.length - 1].id, true, null);
  assert.strictEqual(await nullArgs, null);

  // Scripts made by the core settle calls too.
  const viaCore = q.core.invoke('vantor_separator_text');
  eval(SETTLE_FROM_CORE(posted[posted.length - 1].id));
  assert.strictEqual(await viaCore, 'a\u2028b\u2029c');

  // Event scopes: window listeners hear events for all windows and for this one.
  const heard = [];
  const unWindow = await q.event.listen('vantor://x', (e) => heard.push('window:' + e.target));
  const unGlobal = await q.event.listen('vantor://x', (e) => heard.push('global:' + e.target), { scope: 'global' });
  await q.event.listen('vantor://x', () => { throw new Error('broken handler'); });
  const unLast = await q.event.listen('vantor://x', (e) => heard.push('last:' + JSON.stringify(e.payload)));
  for (const target of [null, '', 'main', 'workspace-1']) {
    window.__QUORVEX_IPC__.event({ event: 'vantor://x', target, payload: { t: target } });
  }
  window.__QUORVEX_IPC__.event({ event: 'vantor://other', target: null, payload: 1 });
  assert.deepStrictEqual(heard, [
    'window:null', 'global:null', 'last:{"t":null}',
    'window:', 'global:', 'last:{"t":""}',
    'window:main', 'global:main', 'last:{"t":"main"}',
    'global:workspace-1',
  ]);
  // The throwing handler failed three times; the handlers after it still ran.
  assert.strictEqual(quietErrors.filter((text) => text.includes('broken handler')).length, 3);

  // Unlisten removes exactly its handler, and only once.
  heard.length = 0;
  unWindow();
  unWindow();
  window.__QUORVEX_IPC__.event({ event: 'vantor://x', target: null, payload: 0 });
  assert.deepStrictEqual(heard, ['global:null', 'last:0']);
  unGlobal();
  unLast();

  // A handler receives {event, payload, target}; once fires once.
  const received = [];
  await q.event.once('vantor://once', (e) => received.push(e));
  eval(EVENT_FROM_CORE);
  eval(EVENT_FROM_CORE);
  assert.deepStrictEqual(received, [{ event: 'vantor://once', payload: { text: 'x\u2028y' }, target: null }]);

  // Page emits go through the core.
  q.event.emit('vantor://page', { a: 1 });
  assert.deepStrictEqual(posted[posted.length - 1].cmd, 'plugin:event|emit');
  assert.deepStrictEqual(posted[posted.length - 1].args, { event: 'vantor://page', payload: { a: 1 } });
  q.event.emitTo('workspace-1', 'vantor://page');
  assert.deepStrictEqual(posted[posted.length - 1].args, { target: 'workspace-1', event: 'vantor://page', payload: null });

  // Plugin scripts: one that throws is reported and leaves the next one in place.
  assert.strictEqual(q.second.ok, true);
  assert.ok(quietErrors.some((text) => text.includes('page script of plugin first failed')));

  console.log('bridge checks passed');
})().catch((error) => { console.log('FAILED: ' + (error && error.stack || error)); process.exit(1); });
)JS";

class ThrowingScriptPlugin : public Plugin {
 public:
  std::string_view name() const override { return "first"; }
  std::string page_script() const override { return "throw new Error('plugin script failed');"; }
  void invoke(std::string_view, InvokeCall& call) override { call.responder.resolve_json_text("null"); }
};

class AttachingScriptPlugin : public Plugin {
 public:
  std::string_view name() const override { return "second"; }
  std::string page_script() const override { return "window.__QUORVEX__.second = { ok: true };"; }
  void invoke(std::string_view, InvokeCall& call) override { call.responder.resolve_json_text("null"); }
};

// Runs `program` under Node; its exit code and output.
testing::ChildResult run_under_node(const std::filesystem::path& node, const std::string& program) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorvex-bridge-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  std::filesystem::path script = dir / "bridge_check.js";
  {
    std::ofstream out(script);
    out << program;
  }
  testing::ChildOptions options;
  options.args = {script.string()};
  options.timeout = std::chrono::seconds(30);
  auto result = testing::run_child(node, options);
  std::filesystem::remove_all(dir);
  return result;
}

TEST(BridgeScript, BehavesUnderNode) {
  auto node = find_node();
  if (!node) GTEST_SKIP() << "node is not installed";

  App app(platform::make_headless_backend(), AppIdentity{"Quorvex", "dev.quorvex.tests", "0"},
          runtime::RuntimeOptions{1, 1});
  app.add_plugin(std::make_unique<ThrowingScriptPlugin>());
  app.add_plugin(std::make_unique<AttachingScriptPlugin>());

  Json separators = std::string("a\u2028b\u2029c");
  std::string settle_from_core =
      "const SETTLE_FROM_CORE = (id) => " +
      Json(bridge::settle_script(0, Answer{true, separators.dump()})).dump() + ".replace('settle(0,', 'settle(' + id + ',');\n";
  std::string event_from_core =
      "const EVENT_FROM_CORE = " +
      Json(bridge::event_script({"vantor://once", "", Json{{"text", "x\u2028y"}}})).dump() + ";\n";

  // The page scripts run twice: the second install must leave the first object alone.
  std::ostringstream program;
  program << kPrelude << app.page_scripts_for("main") << "\n" << bridge::bridge_script("other") << "\n"
          << settle_from_core << event_from_core << kChecks;
  auto result = run_under_node(*node, program.str());
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("bridge checks passed"), std::string::npos) << result.out << result.err;
}

// The addresses the app was built with reach every window's page as given, unset ones as null,
// and the page cannot change them.
TEST(BridgeScript, TellsThePageTheRemoteControlAddresses) {
  auto node = find_node();
  if (!node) GTEST_SKIP() << "node is not installed";

  AppIdentity identity{"Quorvex", "dev.quorvex.tests", "0"};
  identity.remote_control = bridge::RemoteControlAddresses{
      "wss://relay.test/v1/tunnel/cli", std::nullopt, "https://phone.test/remote?name=\"a\"</script>\u2028"};
  App app(platform::make_headless_backend(), identity, runtime::RuntimeOptions{1, 1});

  constexpr const char* kRemoteChecks = R"JS(
const assert = require('assert');
const remote = window.__QUORVEX__.metadata.remoteControl;
assert.deepStrictEqual(Object.keys(remote), ['brokerUrl', 'registryUrl', 'pageUrl']);
assert.strictEqual(remote.brokerUrl, 'wss://relay.test/v1/tunnel/cli');
assert.strictEqual(remote.registryUrl, null);
assert.strictEqual(remote.pageUrl, 'https://phone.test/remote?name="a"</script>\u2028');
remote.brokerUrl = 'ws://elsewhere.test';
assert.strictEqual(window.__QUORVEX__.metadata.remoteControl.brokerUrl, 'wss://relay.test/v1/tunnel/cli');
assert.strictEqual(window.__QUORVEX__.metadata.analyticsUrl, null);
console.log('remote control checks passed');
)JS";
  std::ostringstream program;
  program << kPrelude << app.page_scripts_for("workspace-2") << "\n" << kRemoteChecks;
  auto result = run_under_node(*node, program.str());
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("remote control checks passed"), std::string::npos) << result.out << result.err;
}

// The analytics service's address reaches the page as given.
TEST(BridgeScript, TellsThePageTheAnalyticsAddress) {
  auto node = find_node();
  if (!node) GTEST_SKIP() << "node is not installed";

  AppIdentity identity{"Quorvex", "dev.quorvex.tests", "0"};
  identity.analytics_url = "https://analytics.test";
  App app(platform::make_headless_backend(), identity, runtime::RuntimeOptions{1, 1});

  constexpr const char* kAnalyticsChecks = R"JS(
const assert = require('assert');
assert.strictEqual(window.__QUORVEX__.metadata.analyticsUrl, 'https://analytics.test');
console.log('analytics address checks passed');
)JS";
  std::ostringstream program;
  program << kPrelude << app.page_scripts_for("main") << "\n" << kAnalyticsChecks;
  auto result = run_under_node(*node, program.str());
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("analytics address checks passed"), std::string::npos) << result.out << result.err;
}

}  // namespace
}  // namespace quorvex::shell
