// A screenshot's files in the captures folder: the capture and the small copy the chat shows kept beside it,
// read back only for a capture of that folder while both are there, and swept by the janitor together.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/captures/capture_files.h"
#include "browser/captures/capture_sweep.h"
#include "browser/captures/kept_capture_previews.h"
#include "browser/launch/agent_browser_process.h"
#include "runtime/runtime.h"
#include "support/base64.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kJpeg = std::string("\xff\xd8\xff\xe0", 4) + "small preview";
const std::string kPreview = "data:image/jpeg;base64," + base64_encode(kJpeg);

class CaptureFilesTest : public ::testing::Test {
 protected:
  CaptureFilesTest() : process_(runtime_, settings()) {}
  AgentBrowserSettings settings() {
    AgentBrowserSettings settings;
    settings.agent_data_dir = dir_.path() / "data";
    return settings;
  }
  fs::path captures() const { return dir_.path() / "data" / "browser-captures"; }
  fs::path shot(std::int64_t stamp) {
    fs::create_directories(captures());
    auto path = write_capture_file(captures(), stamp, "full capture");
    EXPECT_TRUE(path.ok()) << path.error();
    EXPECT_TRUE(write_capture_preview(*path, kPreview).ok());
    return *path;
  }

  quorvex::testing::TempDir dir_;
  runtime::Runtime runtime_;
  AgentBrowserProcess process_;
};

TEST_F(CaptureFilesTest, ThePreviewReadsBackBesideItsCaptureUntilTheJanitorSweepsBoth) {
  const fs::path first = shot(1798916539602);
  const fs::path second = shot(1798916539602);  // the same millisecond: a counter, a preview of its own
  EXPECT_EQ(first.filename(), "capture_1798916539602.jpg");
  EXPECT_EQ(second.filename(), "capture_1798916539602_1.jpg");
  EXPECT_TRUE(fs::is_regular_file(captures() / "capture_1798916539602.preview.jpg"));
  EXPECT_TRUE(fs::is_regular_file(captures() / "capture_1798916539602_1.preview.jpg"));
  EXPECT_EQ(kept_capture_preview(captures(), first.string()), kPreview);
  EXPECT_EQ(kept_capture_preview(captures(), second.string()), kPreview);
  // A preview is never written over.
  EXPECT_FALSE(write_capture_preview(first, kPreview).ok());
  EXPECT_FALSE(write_capture_preview(captures() / "capture_7.jpg", "data:image/png;base64,AAAA").ok());
  EXPECT_FALSE(fs::exists(captures() / "capture_7.preview.jpg"));

  auto kept = sweep_browser_captures(process_, std::chrono::system_clock::now() + 1h);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, 0U);
  auto swept = sweep_browser_captures(process_, std::chrono::system_clock::now() + kCaptureRetention + 1h);
  ASSERT_TRUE(swept.ok()) << swept.error();
  EXPECT_EQ(*swept, 2U);  // two screenshots: their previews go with them, uncounted
  EXPECT_TRUE(fs::is_empty(captures()));
  EXPECT_EQ(kept_capture_preview(captures(), first.string()), std::nullopt);
}

TEST_F(CaptureFilesTest, OnlyACaptureOfTheFolderWithBothItsFilesGivesAPreview) {
  const fs::path capture = shot(5);
  const fs::path outside = dir_.path() / "outside";
  fs::create_directories(outside);
  auto copy = write_capture_file(outside, 5, "elsewhere");
  ASSERT_TRUE(copy.ok());
  ASSERT_TRUE(write_capture_preview(*copy, kPreview).ok());
  const fs::path linked = captures() / "capture_6.jpg";
  fs::create_symlink(*copy, linked);
  fs::create_symlink(capture_preview_path(*copy), capture_preview_path(linked));
  auto lone = write_capture_file(captures(), 8, "no preview");
  ASSERT_TRUE(lone.ok());
  const fs::path orphan = captures() / "capture_9.preview.jpg";
  std::ofstream(orphan) << kJpeg;
  std::ofstream(captures() / "notes.jpg") << kJpeg;
  std::ofstream(captures() / "notes.preview.jpg") << kJpeg;
  auto big = write_capture_file(captures(), 10, "big");
  ASSERT_TRUE(big.ok());
  std::ofstream(capture_preview_path(*big)) << std::string(kMaxCapturePreviewChars, 'x');

  const std::vector<std::pair<const char*, std::string>> none = {
      {"a capture of another folder", copy->string()},
      {"a way out and back in", (captures() / ".." / "browser-captures" / ".." / ".." / "outside" / "capture_5.jpg").string()},
      {"a relative path", "browser-captures/capture_5.jpg"},
      {"a link to a capture elsewhere", linked.string()},
      {"a capture without its preview", lone->string()},
      {"a preview without its capture", (captures() / "capture_9.jpg").string()},
      {"the preview's own path", capture_preview_path(capture).string()},
      {"a name the tool does not give", (captures() / "notes.jpg").string()},
      {"a preview past the bound", big->string()},
      {"nothing", ""},
  };
  for (const auto& [name, path] : none) {
    SCOPED_TRACE(name);
    EXPECT_EQ(kept_capture_preview(captures(), path), std::nullopt);
  }
  // Through a way that ends in the folder it is the same capture.
  EXPECT_EQ(kept_capture_preview(captures(), (captures() / ".." / "browser-captures" / "capture_5.jpg").string()),
            kPreview);
}

// A thread load and a feed read back: each step whose capture is kept gains its preview, a step that has one
// keeps it, and a chat that names no capture reads as it was written.
TEST_F(CaptureFilesTest, AChatReadBackGainsThePreviewOfEachKeptCapture) {
  const fs::path kept = shot(11);
  const std::string gone = (captures() / "capture_12.jpg").string();
  const Json step = {{"observation", {{"action", "screenshot"}, {"screenshotPath", kept.string()}}}};
  const Json swept = {{"observation", {{"action", "screenshot"}, {"screenshotPath", gone}}}};
  const Json shown = {{"observation", {{"screenshotPath", kept.string()}, {"screenshotPreview", "data:image/jpeg;base64,QQ=="}}}};
  const Json read = {{"observation", {{"path", "README.md"}}}};
  const Json thread = {{"id", "th"}, {"turns", {{{"id", "tu"}, {"rawEvents", {read, step, swept, shown}}}}}};

  const Json loaded = Json::parse(with_kept_capture_previews(thread.dump(), process_));
  const Json& events = loaded["turns"][0]["rawEvents"];
  EXPECT_EQ(events[0], read);
  EXPECT_EQ(events[1]["observation"]["screenshotPreview"], kPreview);
  EXPECT_EQ(events[2], swept);
  EXPECT_EQ(events[3], shown);
  const Json fed = Json::parse(with_kept_capture_previews(Json::array({read, step, swept}).dump(), process_));
  EXPECT_EQ(fed[1]["observation"]["screenshotPreview"], kPreview);
  EXPECT_EQ(fed[2], swept);
  std::vector<Json> items = {read, step, swept, shown};
  add_kept_capture_previews(items, process_);
  EXPECT_EQ(items[1]["observation"]["screenshotPreview"], kPreview);
  EXPECT_EQ(items[2], swept);
  EXPECT_EQ(items[3], shown);

  const std::string plain = R"({"id": "th",  "turns": []})";
  EXPECT_EQ(with_kept_capture_previews(plain, process_), plain);
  const std::string nothing_kept = Json::array({swept}).dump(2);
  EXPECT_EQ(with_kept_capture_previews(nothing_kept, process_), nothing_kept);
}

}  // namespace
}  // namespace quorvex::browser
