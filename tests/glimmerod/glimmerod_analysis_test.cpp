// One analysis against a fake Glimmerod service on 127.0.0.1, which checks the
// upload (bearer token, one multipart part holding the archive) and serves a
// blueprints archive.

#include "glimmerod/glimmerod_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "glimmerod/files_below.h"
#include "glimmerod/zip_fixture.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_http_server.h"
#include "testing/multipart_form.h"
#include "testing/temp_dir.h"

namespace quorvex::glimmerod {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;
using testing::files_below;
using testing::make_zip;
using testing::ZipFixtureEntry;

constexpr const char* kToken = "tok-123";

void put(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// What the fake service saw of one upload.
struct SeenUpload {
  std::string authorization;
  std::vector<quorvex::testing::FormPart> parts;
  std::vector<std::string> archive_names;    // sorted
  std::vector<std::string> scratch_folders;  // the analyses' scratch folders at that moment
  std::vector<std::string> root_names;       // the workspace root's entries at that moment
};

class GlimmerodAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = work_.path() / "ws";
    fs::create_directories(root_);
    blueprints_ = make_zip(work_.path(),
                           {{"OVERVIEW.md", "# Shop\nAn online shop.\n---\n## Vantor deposit\nold list\n"},
                            {"docs/api/auth.md", "auth report"},
                            {"db.md", "db report"}});
    reply_ = [this] {
      return "Overview from the reply.\n\n---\nBlueprint zip: " + server_.url("/blueprints.zip") +
             "\nHuman HTML view: " + server_.url("/view/7") + "\n";
    };
    server_.route("POST", "/vantor/analyze", [this](const RecordedRequest& request, HttpResponseWriter& out) {
      record_upload(request);
      if (on_upload_) on_upload_();
      out.respond(reply_status_, reply_(), "text/markdown");
    });
    server_.route("GET", "/blueprints.zip", [this](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, blueprints_, "application/zip");
    });
  }

  // Every handler has returned before the members they use go.
  void TearDown() override { server_.stop(); }

  void record_upload(const RecordedRequest& request) {
    SeenUpload seen;
    seen.authorization = request.header("Authorization");
    if (auto parts = quorvex::testing::parse_multipart_form(request.header("Content-Type"), request.body)) {
      seen.parts = *parts;
      if (seen.parts.size() == 1) {
        seen.archive_names = testing::zip_names(testing::read_zip(seen.parts[0].data));
        std::sort(seen.archive_names.begin(), seen.archive_names.end());
      }
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(scratch_parent(), error)) {
      seen.scratch_folders.push_back(entry.path().filename().string());
    }
    for (const auto& entry : fs::directory_iterator(root_, error)) {
      seen.root_names.push_back(entry.path().filename().string());
    }
    std::lock_guard lock(mutex_);
    uploads_.push_back(std::move(seen));
  }

  std::vector<SeenUpload> uploads() {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

  fs::path scratch_parent() const { return scratch_.path() / "Glimmerod"; }

  GlimmerodAnalysisRequest request() const {
    GlimmerodAnalysisRequest request;
    request.workspace_root = root_;
    request.token = std::string("  ") + kToken + "\n";
    request.service_address = server_.base_url();
    request.scratch_parent = scratch_parent();
    return request;
  }

  quorvex::testing::TempDir work_;
  quorvex::testing::TempDir scratch_;
  fs::path root_;
  quorvex::testing::LocalHttpServer server_;
  std::string blueprints_;
  int reply_status_ = 200;
  std::function<std::string()> reply_;
  std::function<void()> on_upload_;
  std::mutex mutex_;
  std::vector<SeenUpload> uploads_;
};

TEST_F(GlimmerodAnalysisTest, UploadsOnlyTheKeptFilesAndDepositsTheBlueprints) {
  put(root_ / "src/main.cpp", "int main() {}\n");
  put(root_ / "README.md", "# Shop\n");
  put(root_ / ".env", "STRIPE_KEY=sk_live\n");
  put(root_ / ".env.local", "STRIPE_KEY=sk_test\n");
  put(root_ / "config/.env.production", "DB=prod\n");
  put(root_ / ".github/workflows/ci.yml", "on: push\n");
  put(root_ / ".hidden/notes.md", "private\n");
  put(root_ / ".gitignore", "private-notes/\n*.sqlite\n");
  put(root_ / "private-notes/plan.md", "plan\n");
  put(root_ / "data/app.sqlite", "rows\n");
  put(root_ / "certs/server.pem", "-----BEGIN PRIVATE KEY-----\n");
  put(root_ / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
  put(root_ / "gcloud/credentials.json", "{}\n");
  put(root_ / "node_modules/left-pad/index.js", "module.exports = 1;\n");
  put(root_ / "_glimmerod_blueprints/stale.md", "from an earlier analysis");

  auto outcome = analyze_workspace(request());
  ASSERT_TRUE(outcome.ok()) << outcome.error();

  const std::vector<SeenUpload> seen = uploads();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + kToken);
  ASSERT_EQ(seen[0].parts.size(), 1u);
  EXPECT_EQ(seen[0].parts[0].name, "file");
  EXPECT_EQ(seen[0].parts[0].file_name, "repo.zip");
  EXPECT_EQ(seen[0].parts[0].content_type, "application/zip");
  EXPECT_EQ(seen[0].archive_names, (std::vector<std::string>{"README.md", "src/main.cpp"}));
  // The download carries no credential.
  for (const RecordedRequest& request : server_.requests()) {
    if (request.path == "/blueprints.zip") {
      EXPECT_EQ(request.header("Authorization"), "");
    }
  }

  const std::string overview = "# Shop\nAn online shop.";
  EXPECT_EQ(files_below(root_ / "_glimmerod_blueprints"),
            (std::map<std::string, std::string>{{"INDEX.md", std::string(kIndexPlaceholder)},
                                                {"OVERVIEW.md", overview},
                                                {"auth.md", "auth report"},
                                                {"db.md", "db report"}}));
  EXPECT_EQ(outcome->overview, overview);
  EXPECT_EQ(outcome->result.files, (std::vector<std::string>{"INDEX.md", "OVERVIEW.md", "auth.md", "db.md"}));
  EXPECT_EQ(outcome->result.file_count, 2u);
  EXPECT_EQ(outcome->result.overview_content, overview);
  EXPECT_TRUE(outcome->result.receipt.ends_with("\nHuman HTML view: " + server_.url("/view/7")));
  // No archive is left anywhere, and the scratch folder is gone.
  EXPECT_FALSE(fs::exists(root_ / ".vantor-glimmerod-upload.zip"));
  EXPECT_FALSE(fs::exists(root_ / ".vantor-glimmerod-blueprints.zip"));
  EXPECT_TRUE(fs::is_empty(scratch_parent()));
}

TEST_F(GlimmerodAnalysisTest, NotConfiguredWithoutTheServiceAddress) {
  put(root_ / "a.txt");
  GlimmerodAnalysisRequest unset = request();
  unset.service_address.reset();
  auto outcome = analyze_workspace(unset);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(),
            "glimmerod.analyze: the analysis service is not configured (set QUORVEX_GLIMMEROD_URL).");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(fs::exists(root_ / "_glimmerod_blueprints"));
}

TEST_F(GlimmerodAnalysisTest, RefusedAddressesSendNothing) {
  put(root_ / "a.txt");
  struct Case {
    const char* name;
    std::optional<std::string> service;
    std::optional<std::string> analyze_url;
    std::optional<std::string> token;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"plain-http service", std::string("http://glimmerod.example"), std::nullopt, kToken,
       "glimmerod.analyze: refused plain-http service address"},
      {"plain-http analyze address", std::string("https://glimmerod.example"),
       std::string("http://glimmerod.example/vantor/analyze"), kToken,
       "glimmerod.analyze: refused plain-http analyze URL"},
      {"analyze address on another host", server_.base_url(),
       std::string("http://127.0.0.1:1/vantor/analyze"), kToken,
       "glimmerod.analyze: refused analyze URL (must be 127.0.0.1:" + std::to_string(server_.port()) + "): "},
      {"blank token", server_.base_url(), std::nullopt, std::string("  "),
       "glimmerod.analyze: missing Quorvex analyze token. Cloud mint failed or was skipped."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlimmerodAnalysisRequest refused = request();
    refused.service_address = c.service;
    refused.analyze_url = c.analyze_url;
    refused.token = c.token;
    auto outcome = analyze_workspace(refused);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().starts_with(c.error_start)) << outcome.error();
  }
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(fs::exists(scratch_parent()) && !fs::is_empty(scratch_parent()));
}

TEST_F(GlimmerodAnalysisTest, TwoAnalysesAtOnceKeepTheirArchivesApart) {
  put(root_ / "a.txt", "a");
  std::promise<Result<GlimmerodAnalyzeOutcome>> second;
  std::thread second_thread;
  bool first_upload = true;
  // While the first analysis waits for its reply, a second one runs whole.
  on_upload_ = [&] {
    if (!std::exchange(first_upload, false)) return;
    second_thread = std::thread([&] { second.set_value(analyze_workspace(request())); });
    ASSERT_EQ(second.get_future().wait_for(20s), std::future_status::ready);
  };
  auto first = analyze_workspace(request());
  if (second_thread.joinable()) second_thread.join();
  ASSERT_TRUE(first.ok()) << first.error();

  const std::vector<SeenUpload> seen = uploads();
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[0].scratch_folders.size(), 1u);
  ASSERT_EQ(seen[1].scratch_folders.size(), 2u);  // the first analysis' folder and the second's
  EXPECT_NE(seen[1].scratch_folders[0], seen[1].scratch_folders[1]);
  for (const SeenUpload& upload : seen) {
    EXPECT_EQ(upload.archive_names, std::vector<std::string>{"a.txt"});
    for (const std::string& name : upload.root_names) EXPECT_FALSE(name.ends_with(".zip")) << name;
  }
  EXPECT_EQ(files_below(root_ / "_glimmerod_blueprints").size(), 4u);
  EXPECT_TRUE(fs::is_empty(scratch_parent()));
}

TEST_F(GlimmerodAnalysisTest, UnsafeBlueprintArchivesAreRefused) {
  put(root_ / "a.txt");
  struct Case {
    const char* name;
    ZipFixtureEntry entry;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"parent", {"../../escaped.md", "x"}, "glimmerod.analyze: refused unsafe zip path: ../../escaped.md"},
      {"absolute", {"/tmp/escaped.md", "x"}, "glimmerod.analyze: refused unsafe zip path: /tmp/escaped.md"},
      {"link",
       {"docs/link.md", "/etc/passwd", true},
       "glimmerod.analyze: refused link zip entry: docs/link.md"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    blueprints_ = make_zip(work_.path(), {{"OVERVIEW.md", "# Overview\n"}, c.entry});
    auto outcome = analyze_workspace(request());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), c.error);
    EXPECT_EQ(files_below(work_.path()),
              (std::map<std::string, std::string>{{"ws/a.txt", "x"},
                                                  {"ws/_glimmerod_blueprints/OVERVIEW.md", "# Overview\n"},
                                                  {"fixture.zip", blueprints_}}));
    EXPECT_TRUE(fs::is_empty(scratch_parent()));
  }
}

TEST_F(GlimmerodAnalysisTest, OversizeBlueprintArchiveFailsClearlyAndKeepsTheOldDeposit) {
  put(root_ / "a.txt");
  put(root_ / "_glimmerod_blueprints/OVERVIEW.md", "earlier");
  blueprints_ = std::string(5000, 'z');
  GlimmerodAnalysisRequest bounded = request();
  bounded.limits.blueprints_archive_bytes = 4096;
  auto outcome = analyze_workspace(bounded);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "glimmerod.analyze: the blueprint zip is too large: it exceeds 4 KiB");
  EXPECT_EQ(files_below(root_ / "_glimmerod_blueprints"),
            (std::map<std::string, std::string>{{"OVERVIEW.md", "earlier"}}));
  EXPECT_TRUE(fs::is_empty(scratch_parent()));
}

TEST_F(GlimmerodAnalysisTest, ServiceFailuresAreWorded) {
  put(root_ / "a.txt");
  const std::string long_body(1000, 'e');
  struct Case {
    const char* name;
    int status;
    std::function<std::string()> reply;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"server error", 500, [&] { return long_body; },
       "glimmerod.analyze: /analyze returned 500 Internal Server Error: " + long_body.substr(0, 400)},
      {"no blueprint address", 200, [] { return std::string("Just words.\n"); },
       "glimmerod.analyze: response missing Blueprint zip URL. Preview: Just words.\n"},
      {"ftp blueprint address", 200, [] { return std::string("x\nBlueprint zip: ftp://h/b.zip\n"); },
       "glimmerod.analyze: refused non-http blueprint zip URL"},
      {"upper-case scheme", 200, [] { return std::string("x\nBlueprint zip: HTTPS://h/b.zip\n"); },
       "glimmerod.analyze: refused non-http blueprint zip URL"},
      {"missing archive", 200, [this] { return "x\nBlueprint zip: " + server_.url("/missing.zip"); },
       "glimmerod.analyze: blueprint zip download returned 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply_status_ = c.status;
    reply_ = c.reply;
    auto outcome = analyze_workspace(request());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), c.error);
    EXPECT_FALSE(fs::exists(root_ / "_glimmerod_blueprints"));
  }
}

TEST_F(GlimmerodAnalysisTest, OverviewFallsBackToTheReplyAndMustNotBeBlank) {
  put(root_ / "a.txt");
  blueprints_ = make_zip(work_.path(), {{"OVERVIEW.md", " \n"}, {"INDEX.md", "# Index\n"}, {"r.md", "r"}});
  auto outcome = analyze_workspace(request());
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->overview, "Overview from the reply.");
  EXPECT_EQ(files_below(root_ / "_glimmerod_blueprints"),
            (std::map<std::string, std::string>{
                {"INDEX.md", "# Index\n"}, {"OVERVIEW.md", "Overview from the reply."}, {"r.md", "r"}}));

  reply_ = [this] { return "Blueprint zip: " + server_.url("/blueprints.zip"); };
  blueprints_ = make_zip(work_.path(), {{"r.md", "r"}});
  auto empty = analyze_workspace(request());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "glimmerod.analyze: empty overview after deposit.");
  EXPECT_EQ(files_below(root_ / "_glimmerod_blueprints"),
            (std::map<std::string, std::string>{{"r.md", "r"}}));
}

TEST_F(GlimmerodAnalysisTest, RunsOnTheBlockingPoolAndEndsWhenCancelled) {
  put(root_ / "a.txt");
  runtime::Runtime runtime({.worker_threads = 2, .blocking_threads = 2});
  auto done = runtime::testing::run_task<Result<GlimmerodAnalyzeOutcome>>(
      runtime, [&]() -> runtime::Task<Result<GlimmerodAnalyzeOutcome>> {
        co_return co_await run_glimmerod_analysis(runtime, request());
      });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done->result.file_count, 2u);

  std::promise<void> arrived;
  server_.route("POST", "/vantor/analyze", [&](const RecordedRequest&, HttpResponseWriter& out) {
    arrived.set_value();
    out.pause(20s);  // cut short when the client goes away or the server stops
  });
  runtime::CancellationToken cancel;
  GlimmerodAnalysisRequest cancellable = request();
  cancellable.cancel = cancel;
  std::thread canceller([&] {
    if (arrived.get_future().wait_for(20s) == std::future_status::ready) cancel.cancel();
  });
  auto cancelled = runtime::testing::run_task<Result<GlimmerodAnalyzeOutcome>>(
      runtime,
      [&]() -> runtime::Task<Result<GlimmerodAnalyzeOutcome>> {
        co_return co_await run_glimmerod_analysis(runtime, cancellable);
      },
      30s);
  canceller.join();
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_TRUE(fs::is_empty(scratch_parent()));
}

}  // namespace
}  // namespace quorvex::glimmerod
