// The render half of the automatic verification through the headless test host, on a real headless
// Chromium: a Vite-style project whose preview command (a real Node server) serves the page the
// turn built is started in the window's terminal, its page opened in the agent browser and judged
// by the console errors it reports, and the server stopped again; a server the turn already runs is
// used as it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_http_server.h"

namespace quorvex::gates::render_host {
namespace {
namespace fs = std::filesystem;

using quorvex::testing::answer_value;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;

constexpr const char* kNotifyEvent = "vantor://host-turn-notify";

// A preview server: serves index.html of its folder on a port of its own on 127.0.0.1, prints the
// address as dev servers do, and writes its port next to it.
constexpr const char* kServeScript = R"(const http = require('http');
const fs = require('fs');
const path = require('path');
http.createServer((req, res) => {
  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  res.end(fs.readFileSync(path.join(__dirname, 'index.html')));
}).listen(0, '127.0.0.1', function () {
  fs.writeFileSync(path.join(__dirname, 'server.port'), String(this.address().port));
  console.log('  Local:   http://127.0.0.1:' + this.address().port + '/');
});
)";

constexpr const char* kGoodPage = R"(<!DOCTYPE html><html><head><title>Built page</title></head>
<body><h1>Hello</h1><script>console.log('just a log'); console.warn('just a warning');</script></body></html>)";

constexpr const char* kThrowingPage = R"(<!DOCTYPE html><html><head><title>Broken page</title></head>
<body><h1>Hello</h1><script>throw new Error('render boom');</script></body></html>)";

constexpr const char* kNoisyPage = R"(<!DOCTYPE html><html><head><title>Noisy page</title></head>
<body><script>for (let i = 1; i <= 12; i++) console.error('failure ' + i);</script></body></html>)";

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RenderCheckHost : public testing::HostTest {
 protected:
  void SetUp() override { answer_value(host().call("vantor_desktop_platform")); }

  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["QUORVEX_AGENT_BROWSER_HEADLESS"] = "1";
    // A bound on each wait for the host's lines: the browser starts during the check.
    options.wait = std::chrono::seconds(120);
    return options;
  }

  // A Vite project bound to chat-1 whose preview serves `page`.
  fs::path bind_site(const std::string& page) {
    const fs::path folder = project_folder("site");
    write_file(folder / "package.json",
               Json{{"name", "site"},
                    {"scripts", {{"build", "node -e \"console.log('built')\""}, {"preview", "node serve.js"}}}}
                   .dump());
    write_file(folder / "vite.config.js", "export default {};\n");
    fs::create_directories(folder / "node_modules");
    write_file(folder / "serve.js", kServeScript);
    write_file(folder / "index.html", page);
    answer_value(host().call("vantor_chat_lane_bind",
                             Json{{"request", {{"chatId", "chat-1"}, {"folder", folder.string()}}}}));
    return folder;
  }

  Json verify(const Json& round_results = Json::array()) {
    return answer_value(host().call("test_host_turn_gate",
                                    Json{{"gate", "verify"},
                                         {"threadId", "chat-1"},
                                         {"windowLabel", "main"},
                                         {"mutationReceipts", Json::array({Json{{"path", "index.html"}}})},
                                         {"roundResults", round_results}}));
  }

  // The render check's notes the window received.
  std::vector<std::string> render_phases() {
    std::vector<std::string> phases;
    for (const Json& line : host().events()) {
      if (line["event"] != kNotifyEvent || line["payload"]["action"] != "prep_activity") continue;
      const Json& body = line["payload"]["body"];
      if (body["kind"] == "render_check") phases.push_back(body["phase"]);
    }
    return phases;
  }

  // Whether the preview server the check started is gone: its port no longer takes connections (it
  // is stopped as the check ends; the wait is bounded, and only ends early).
  static bool server_ended(const fs::path& folder) {
    const std::string port_text = read_file(folder / "server.port");
    if (port_text.empty()) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port_text)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 1000; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
      ::close(fd);
      if (!taken) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static const Json& render_receipt(const Json& verified) {
    static const Json kNone = Json::object();
    for (const Json& receipt : verified["receipts"])
      if (receipt["kind"] == "automatic_render_check") return receipt;
    ADD_FAILURE() << "no render receipt in " << verified.dump();
    return kNone;
  }
};

TEST_F(RenderCheckHost, APageThatRendersCleanlyPasses) {
  const fs::path folder = bind_site(kGoodPage);
  const Json verified = verify();
  ASSERT_EQ(verified["receipts"].size(), 2u) << verified.dump();
  EXPECT_EQ(verified["receipts"][0]["kind"], "automatic_build_check");
  const Json& receipt = render_receipt(verified);
  EXPECT_EQ(receipt["status"], "passed") << receipt.dump();
  EXPECT_EQ(receipt["loadPhase"], "ready");
  EXPECT_EQ(receipt["title"], "Built page");
  EXPECT_TRUE(receipt["url"].get<std::string>().starts_with("http://127.0.0.1:")) << receipt.dump();
  EXPECT_EQ(receipt["uncaughtExceptions"], Json::array());
  EXPECT_EQ(receipt["provider"], "chrome-beta");
  EXPECT_EQ(receipt["previewCommand"], "npm run preview");
  EXPECT_EQ(receipt["ecosystem"], "vite");
  EXPECT_EQ(receipt["label"], "vite preview");
  EXPECT_EQ(receipt["cwd"], ".");
  EXPECT_EQ(receipt["summary"], "Automatic render check passed.");
  EXPECT_EQ(receipt["detail"], "");
  EXPECT_TRUE(receipt["durationMs"].is_number_unsigned());
  EXPECT_EQ(render_phases(), (std::vector<std::string>{"running", "done"}));
  EXPECT_TRUE(server_ended(folder)) << "the preview the check started is stopped";
}

TEST_F(RenderCheckHost, APageThatThrowsFails) {
  const fs::path folder = bind_site(kThrowingPage);
  const Json verified = verify();
  const Json& receipt = render_receipt(verified);
  EXPECT_EQ(receipt["status"], "failed") << receipt.dump();
  EXPECT_EQ(receipt["loadPhase"], "exception");
  EXPECT_EQ(receipt["title"], "Broken page");
  ASSERT_EQ(receipt["uncaughtExceptions"].size(), 1u) << receipt.dump();
  const Json& thrown = receipt["uncaughtExceptions"][0];
  EXPECT_EQ(thrown["source"], "runtime.exceptionThrown");
  EXPECT_NE(thrown["text"].get<std::string>().find("render boom"), std::string::npos) << thrown.dump();
  EXPECT_TRUE(receipt["detail"].get<std::string>().starts_with("[runtime.exceptionThrown] ")) << receipt.dump();
  EXPECT_EQ(receipt["summary"], "Automatic render check failed.");
  EXPECT_EQ(render_phases(), (std::vector<std::string>{"running", "error"}));
  EXPECT_TRUE(server_ended(folder));
}

TEST_F(RenderCheckHost, TwelveConsoleErrorsAreAllKeptAndEightShown) {
  bind_site(kNoisyPage);
  const Json verified = verify();
  const Json& receipt = render_receipt(verified);
  EXPECT_EQ(receipt["loadPhase"], "exception") << receipt.dump();
  ASSERT_EQ(receipt["uncaughtExceptions"].size(), 12u) << receipt.dump();
  EXPECT_EQ(receipt["uncaughtExceptions"][0]["source"], "runtime.consoleAPICalled.error");
  const std::string detail = receipt["detail"].get<std::string>();
  EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 7) << detail;
  EXPECT_NE(detail.find("failure 8"), std::string::npos);
  EXPECT_EQ(detail.find("failure 9"), std::string::npos);
}

TEST_F(RenderCheckHost, AServerTheTurnRunsIsUsedAndLeftAlone) {
  const fs::path folder = bind_site(kThrowingPage);
  testing::LocalHttpServer running;
  running.route("GET", "/", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, kGoodPage, "text/html; charset=utf-8");
  });
  const Json results = Json::array(
      {Json{{"terminalStatus", "ready_background"}, {"detectedUrls", Json::array({" " + running.url("/") + " "})}}});
  const Json verified = verify(results);
  const Json& receipt = render_receipt(verified);
  EXPECT_EQ(receipt["status"], "passed") << receipt.dump();
  EXPECT_EQ(receipt["url"], running.url("/"));
  EXPECT_FALSE(fs::exists(folder / "server.port")) << "no preview server was started";
}

}  // namespace
}  // namespace quorvex::gates::render_host
