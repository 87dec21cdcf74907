// The screenshots janitor: which files a sweep deletes, and the wait until the next sweep.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/captures/capture_sweep.h"
#include "browser/launch/agent_browser_process.h"
#include "runtime/runtime.h"
#include "testing/env_guard.h"
#include "testing/temp_dir.h"

namespace quorvex::browser {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

class CaptureSweepTest : public ::testing::Test {
 protected:
  CaptureSweepTest() : process_(runtime_, settings()) {}
  AgentBrowserSettings settings() {
    AgentBrowserSettings settings;
    settings.agent_data_dir = dir_.path();
    return settings;
  }
  fs::path captures() const { return dir_.path() / "browser-captures"; }
  fs::path file_written(const std::string& name, Clock::time_point when) {
    fs::create_directories(captures());
    const auto file = captures() / name;
    std::ofstream(file) << "jpeg";
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));
    return file;
  }

  quorvex::testing::TempDir dir_;
  runtime::Runtime runtime_;
  AgentBrowserProcess process_;
};

TEST_F(CaptureSweepTest, AMissingFolderIsMadeAndNothingIsDeleted) {
  auto swept = sweep_browser_captures(process_);
  ASSERT_TRUE(swept.ok()) << swept.error();
  EXPECT_EQ(*swept, 0U);
  EXPECT_TRUE(fs::is_directory(captures()));
}

TEST_F(CaptureSweepTest, OnlyCapturesStrictlyOlderThanTwoDaysGo) {
  const auto now = Clock::now();
  const auto at_cutoff = file_written("capture_exact.jpg", now - kCaptureRetention);
  const auto older = file_written("capture_older.jpg", now - kCaptureRetention - 1s);
  const auto much_older = file_written("capture_20260101.jpg", now - 30 * 24h);
  const auto fresh = file_written("capture_fresh.jpg", now - 1h);
  // Old files the browser tool did not name stay.
  const auto other_name = file_written("notes.jpg", now - 30 * 24h);
  const auto other_suffix = file_written("capture_old.png", now - 30 * 24h);
  const auto bare = file_written("capture_.jpg", now - 30 * 24h);
  // Folders stay, and so does what is inside them.
  fs::create_directories(captures() / "capture_folder.jpg");
  fs::last_write_time(captures() / "capture_folder.jpg", fs::file_time_type::clock::from_sys(now - 30 * 24h));
  fs::create_directories(captures() / "nested");
  std::ofstream(captures() / "nested" / "capture_inner.jpg") << "x";
  fs::last_write_time(captures() / "nested" / "capture_inner.jpg",
                      fs::file_time_type::clock::from_sys(now - 30 * 24h));
  // A link in the folder is not followed to delete what it points at.
  quorvex::testing::TempDir outside;
  const auto target = outside.path() / "precious.jpg";
  std::ofstream(target) << "keep";
  fs::last_write_time(target, fs::file_time_type::clock::from_sys(now - 30 * 24h));
  fs::create_symlink(target, captures() / "capture_link.jpg");

  auto swept = sweep_browser_captures(process_, now);
  ASSERT_TRUE(swept.ok()) << swept.error();
  EXPECT_EQ(*swept, 2U);
  EXPECT_TRUE(fs::exists(at_cutoff));
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(much_older));
  for (const auto& kept : {fresh, other_name, other_suffix, bare}) EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_TRUE(fs::is_directory(captures() / "capture_folder.jpg"));
  EXPECT_TRUE(fs::exists(captures() / "nested" / "capture_inner.jpg"));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(captures() / "capture_link.jpg"));

  auto again = sweep_browser_captures(process_, now);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, 0U);
}

TEST_F(CaptureSweepTest, APreviewGoesWithItsCaptureAndIsNotCountedAsOne) {
  const auto now = Clock::now();
  const auto old_capture = file_written("capture_1.jpg", now - 30 * 24h);
  const auto old_preview = file_written("capture_1.preview.jpg", now - 30 * 24h);
  const auto second = file_written("capture_1_1.jpg", now - 30 * 24h);
  const auto second_preview = file_written("capture_1_1.preview.jpg", now - 30 * 24h);
  const auto fresh_capture = file_written("capture_2.jpg", now - 1h);
  const auto fresh_preview = file_written("capture_2.preview.jpg", now - 1h);

  auto swept = sweep_browser_captures(process_, now);
  ASSERT_TRUE(swept.ok()) << swept.error();
  EXPECT_EQ(*swept, 2U);
  for (const auto& gone : {old_capture, old_preview, second, second_preview}) EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(fresh_capture));
  EXPECT_TRUE(fs::exists(fresh_preview));
}

TEST_F(CaptureSweepTest, WithoutAnAgentDataFolderNothingIsSwept) {
  AgentBrowserProcess unplaced(runtime_, AgentBrowserSettings{});
  auto swept = sweep_browser_captures(unplaced);
  ASSERT_FALSE(swept.ok());
  EXPECT_EQ(swept.error(), "agent data dir not configured");
}

TEST_F(CaptureSweepTest, AFolderThatCannotBeMadeIsReported) {
  std::ofstream(captures()) << "a file where the folder goes";
  auto swept = sweep_browser_captures(process_);
  ASSERT_FALSE(swept.ok());
  EXPECT_EQ(swept.error().rfind("Could not create browser captures dir: ", 0), 0U) << swept.error();
}

TEST(CaptureFileNameTest, OnlyTheToolsNamesCount) {
  for (const char* name : {"capture_1.jpg", "capture_20261220T120000Z.jpg", "capture_a_b.jpg"}) {
    EXPECT_TRUE(is_capture_file_name(name)) << name;
  }
  for (const char* name : {"capture_.jpg", "capture.jpg", "capture_1.jpeg", "capture_1.JPG", "Capture_1.jpg",
                           "x_capture_1.jpg", ".capture_1.jpg", ""}) {
    EXPECT_FALSE(is_capture_file_name(name)) << name;
  }
}

// The instant of a local date and time in the process's time zone.
Clock::time_point local_time(int hour, int minute, int second, int day = 15) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 5;  // June: no clock change near the 15th anywhere
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm));
}

TEST(CaptureSweepDelayTest, TheNextSweepIsAtFourInTheMorning) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
    quorvex::testing::EnvGuard env;
    env.set("TZ", std::string(zone));
    tzset();
    struct Case {
      Clock::time_point now;
      std::chrono::seconds wait;
    };
    const std::vector<Case> cases{
        {local_time(3, 59, 59), 1s},
        {local_time(3, 59, 59) + 500ms, 1s},
        {local_time(4, 0, 0), 24h},
        {local_time(4, 0, 1), 24h - 1s},
        {local_time(0, 0, 0), 4h},
        {local_time(12, 30, 0), 15h + 30min},
        {local_time(23, 59, 59), 4h + 1s},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(next_capture_sweep_delay(c.now), c.wait) << zone;
    }
  }
  tzset();
}

}  // namespace
}  // namespace quorvex::browser
