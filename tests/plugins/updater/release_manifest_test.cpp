#include "plugins/updater/release_manifest.h"

#include <gtest/gtest.h>

namespace quorvex::plugins::updater {
namespace {

TEST(ReleaseManifest, ReadsThePlatformsForm) {
  auto manifest = read_release_manifest(Json::parse(R"({
    "version": "0.5.0", "notes": "Faster", "pub_date": "2026-01-02T03:04:05Z",
    "platforms": {"linux-x86_64": {"url": "https://u/p", "signature": "c2ln"},
                  "windows-x86_64": {"url": "https://u/w", "signature": "d2lu"}}})"));
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "0.5.0");
  EXPECT_EQ(manifest->notes, "Faster");
  EXPECT_EQ(manifest->pub_date.value_or(""), "2026-01-02T03:04:05Z");
  auto package = package_for_platform(*manifest, "linux-x86_64");
  ASSERT_TRUE(package.ok());
  EXPECT_EQ(package->url, "https://u/p");
  EXPECT_EQ(package->signature, "c2ln");
  auto missing = package_for_platform(*manifest, "linux-aarch64");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("linux-aarch64"), std::string::npos);
}

TEST(ReleaseManifest, ReadsTheSinglePackageFormForEveryPlatform) {
  auto manifest = read_release_manifest(Json::parse(R"({"version": "1.0.0", "url": "https://u/x", "signature": "s"})"));
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_FALSE(manifest->pub_date);
  EXPECT_EQ(manifest->notes, "");
  EXPECT_EQ(package_for_platform(*manifest, "linux-aarch64")->url, "https://u/x");
}

TEST(ReleaseManifest, RoundTripsThroughItsJson) {
  ReleaseManifest manifest;
  manifest.version = "0.4.80";
  manifest.notes = "n";
  manifest.pub_date = "2026-01-01T00:00:00Z";
  manifest.platforms["linux-x86_64"] = {"https://a", "b"};
  auto back = read_release_manifest(Json::parse(to_json(manifest).dump()));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->version, "0.4.80");
  EXPECT_EQ(back->platforms.at("linux-x86_64").signature, "b");
}

TEST(ReleaseManifest, RefusesIncompleteManifests) {
  const char* cases[] = {
      R"([])",
      R"({"notes": "no version", "url": "u", "signature": "s"})",
      R"({"version": 1, "url": "u", "signature": "s"})",
      R"({"version": "1.0.0"})",
      R"({"version": "1.0.0", "url": "u"})",
      R"({"version": "1.0.0", "platforms": []})",
      R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
  };
  for (const char* text : cases) EXPECT_FALSE(read_release_manifest(Json::parse(text)).ok()) << text;
}

}  // namespace
}  // namespace quorvex::plugins::updater
