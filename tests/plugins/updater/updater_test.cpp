#include "plugins/updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "plugins/updater/minisign.h"
#include "plugins/updater/minisign_signer.h"
#include "plugins/updater/real_minisign.h"
#include "support/base64.h"
#include "support/files.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins::updater {
namespace {
namespace fs = std::filesystem;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using quorvex::testing::HttpResponseWriter;
using test::MinisignSigner;

constexpr const char* kUpdatePath = "/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}";
const std::string kOldBuild = "#!/bin/sh\necho old build\n";
const std::string kNewBuild = "#!/bin/sh\necho new build 0.5.0\n";

std::string read_file(const fs::path& path) { return read_text_file(path).value_or("<unreadable>"); }

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    executable = temp.path() / "bin" / "quorvex";
    fs::create_directories(executable.parent_path());
    EXPECT_TRUE(write_file_atomic(executable, kOldBuild, static_cast<fs::perms>(0755)).ok());
    serve_package(kNewBuild);
  }

  // Routes hold copies: what the server threads read is handed over under the server's lock.
  void serve_package(const std::string& bytes) {
    server.route("GET", "/pkg/quorvex", [bytes](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, bytes, "application/octet-stream");
    });
  }

  // Serves a manifest at the update path of this platform.
  void serve_manifest(const std::string& version, const std::string& signature_b64) {
    Json manifest = {{"version", version},
                     {"notes", "Faster turns"},
                     {"pub_date", "2026-02-03T04:05:06Z"},
                     {"platforms",
                      {{"linux-" + build_arch(), {{"url", server.url("/pkg/quorvex")}, {"signature", signature_b64}}},
                       {"windows-x86_64", {{"url", "https://example.invalid/x.exe"}, {"signature", "eA=="}}}}}};
    server.route("GET", update_path(), [manifest](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(200, manifest.dump(), "application/json");
    });
  }

  std::string update_path() const { return "/api/desktop/updates/linux/" + build_arch() + "/0.4.79"; }

  Updater make_updater(std::vector<std::string> endpoints, bool insecure = true) const {
    UpdaterSettings settings;
    settings.endpoints = std::move(endpoints);
    settings.pubkey = signer.public_key_base64();
    settings.dangerous_insecure_transport = insecure;
    UpdaterEnvironment environment;
    environment.current_version = "0.4.79";
    environment.executable = executable;
    return Updater(settings, environment);
  }

  std::string local_endpoint() const { return server.base_url() + kUpdatePath; }
  std::string unreachable_endpoint() const {
    return "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + kUpdatePath;
  }

  testing::TempDir temp;
  fs::path executable;
  MinisignSigner signer;
  LocalHttpServer server;  // last: it stops before what its routes use goes away
};

TEST_F(UpdaterTest, FallsBackToTheSecondEndpointAndInstallsASignedPackage) {
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  Updater updater = make_updater({unreachable_endpoint(), local_endpoint()});

  auto checked = updater.check({});
  ASSERT_TRUE(checked.ok()) << checked.error();
  ASSERT_TRUE(checked->has_value());
  const AvailableUpdate& update = **checked;
  EXPECT_EQ(update.version, "0.5.0");
  EXPECT_EQ(update.current_version, "0.4.79");
  EXPECT_EQ(update.date.value_or(""), "2026-02-03T04:05:06Z");
  EXPECT_EQ(update.body, "Faster turns");
  ASSERT_EQ(server.request_count(update_path()), 1u);
  EXPECT_EQ(server.requests().front().header("Accept"), "application/json");

  auto package = updater.download(update, {});
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(updater.install(*package).ok());
  EXPECT_EQ(read_file(executable), kNewBuild);
  struct stat info{};
  ASSERT_EQ(::stat(executable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // Nothing but the executable is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(executable.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UpdaterTest, InstallsThroughALinkIntoTheLinkedFile) {
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  const fs::path link = temp.path() / "quorvex-link";
  fs::create_symlink(executable, link);
  UpdaterSettings settings{{local_endpoint()}, signer.public_key_base64(), true};
  Updater updater(settings, UpdaterEnvironment{"linux", "", "0.4.79", link});
  auto update = updater.check({});
  ASSERT_TRUE(update.ok() && update->has_value());
  auto package = updater.download(**update, {});
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(updater.install(*package).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(executable), kNewBuild);
}

TEST_F(UpdaterTest, BothSignatureFormsInstall) {
  for (bool prehashed : {false, true}) {
    ASSERT_TRUE(write_file_atomic(executable, kOldBuild, static_cast<fs::perms>(0755)).ok());
    test::Tampering how;
    how.prehashed = prehashed;
    serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0", how));
    Updater updater = make_updater({local_endpoint()});
    auto update = updater.check({});
    ASSERT_TRUE(update.ok() && update->has_value());
    auto package = updater.download(**update, {});
    ASSERT_TRUE(package.ok()) << package.error();
    ASSERT_TRUE(updater.install(*package).ok());
    EXPECT_EQ(read_file(executable), kNewBuild) << (prehashed ? "ED" : "Ed");
  }
}

TEST_F(UpdaterTest, RefusesPackagesWhoseSignatureDoesNotVerify) {
  MinisignSigner stranger;
  const MinisignKeyId other_id{9, 9, 9, 9, 9, 9, 9, 9};
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
  };
  test::Tampering wrong_id;
  wrong_id.claimed_key_id = &other_id;
  test::Tampering bad_global;
  bad_global.signed_trusted_comment = "timestamp:0";
  test::Tampering plain;
  plain.prehashed = false;
  const Case cases[] = {
      {"tampered package", kNewBuild + "rm -rf ~\n", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0")},
      {"tampered package, plain form", kNewBuild + "x", signer.signature_base64(kNewBuild, plain)},
      {"wrong key id", kNewBuild, signer.signature_base64(kNewBuild, wrong_id)},
      {"bad global signature", kNewBuild, signer.signature_base64(kNewBuild, bad_global)},
      {"another key", kNewBuild, stranger.signature_base64(kNewBuild)},
      {"no signature", kNewBuild, ""},
  };
  for (const auto& c : cases) {
    serve_package(c.served);
    serve_manifest("0.5.0", c.signature);
    Updater updater = make_updater({local_endpoint()});
    auto update = updater.check({});
    ASSERT_TRUE(update.ok() && update->has_value()) << c.name;
    auto package = updater.download(**update, {});
    ASSERT_FALSE(package.ok()) << c.name;
    EXPECT_NE(package.error().find("signature verification failed"), std::string::npos) << c.name << ": "
                                                                                        << package.error();
    EXPECT_EQ(read_file(executable), kOldBuild) << c.name;
  }
}

// A signature vouches for the package's bytes and, through its trusted comment, for the release it
// was made for: an older signed package offered as a new release, or another platform's package,
// is refused before anything is installed.
TEST_F(UpdaterTest, RefusesAPackageNotSignedAsTheOfferedRelease) {
  struct Case {
    const char* name;
    std::string offered_version;  // what the manifest says the package is
    std::string trusted_comment;
    std::string error;
  };
  const Case cases[] = {
      {"an older release offered as 0.5.0", "0.5.0", "timestamp:1\tfile:quorvex\tversion:0.4.70",
       "the package's signature is for version 0.4.70, not for the offered 0.5.0"},
      {"another file", "0.5.0", "file:quorvex-aarch64\tversion:0.5.0",
       "the package's signature is for the file quorvex-aarch64, not for quorvex"},
      {"minisign's own comment", "0.5.0", "timestamp:1700000000\tfile:quorvex\thashed",
       "the package's signature names no version (its trusted comment holds no version:<version>)"},
      {"no file", "0.5.0", "version:0.5.0",
       "the package's signature names no file (its trusted comment holds no file:<name>)"},
      {"a second version", "0.5.0", "file:quorvex version:0.5.0 version:0.4.0",
       "the package's signature names its version twice"},
      {"a version spelled otherwise", "0.5.0", "file:quorvex version:v0.5.0",
       "the package's signature is for version v0.5.0, not for the offered 0.5.0"},
      {"empty", "0.5.0", "", "the package's signature names no file (its trusted comment holds no file:<name>)"},
  };
  for (const Case& c : cases) {
    test::Tampering how;
    how.trusted_comment = c.trusted_comment;
    serve_manifest(c.offered_version, signer.signature_base64(kNewBuild, how));
    Updater updater = make_updater({local_endpoint()});
    auto update = updater.check({});
    ASSERT_TRUE(update.ok() && update->has_value()) << c.name;
    auto package = updater.download(**update, {});
    ASSERT_FALSE(package.ok()) << c.name;
    EXPECT_EQ(package.error(), c.error) << c.name;
    EXPECT_EQ(read_file(executable), kOldBuild) << c.name;
  }
}

// The updater offers only newer versions; a package held from an earlier check is refused all the
// same when its signature names the running version or an older one.
TEST_F(UpdaterTest, RefusesAPackageSignedForTheRunningOrAnOlderVersion) {
  for (const char* version : {"0.4.79", "0.4.78", "0.4.79-rc.1"}) {
    AvailableUpdate update;
    update.version = version;
    update.package = {server.url("/pkg/quorvex"), signer.release_signature_base64(kNewBuild, "quorvex", version)};
    auto package = make_updater({local_endpoint()}).download(update, {});
    ASSERT_FALSE(package.ok()) << version;
    EXPECT_EQ(package.error(), "the package's signature is for version " + std::string(version) +
                                   ", which is not newer than the running 0.4.79")
        << version;
  }
}

// The maker signs with minisign itself, naming the release in the trusted comment.
TEST_F(UpdaterTest, InstallsAReleaseThatMinisignSigned) {
  test::RealMinisign minisign;
  const std::string signature = minisign.sign("quorvex", kNewBuild, "file:quorvex\tversion:0.5.0");
  serve_manifest("0.5.0", base64_encode(signature));
  UpdaterSettings settings{{local_endpoint()}, base64_encode(minisign.public_key_file()), true};
  Updater updater(settings, UpdaterEnvironment{"linux", "", "0.4.79", executable});
  auto update = updater.check({});
  ASSERT_TRUE(update.ok() && update->has_value());
  auto package = updater.download(**update, {});
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(updater.install(*package).ok());
  EXPECT_EQ(read_file(executable), kNewBuild);
}

TEST_F(UpdaterTest, AnswersNothingWhenTheOfferedVersionIsNotNewer) {
  for (const char* version : {"0.4.79", "0.4.78", "v0.4.79", "0.4.80-beta.1"}) {
    // 0.4.80-beta.1 is newer than 0.4.79; the others are not.
    serve_manifest(version, signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
    auto checked = make_updater({local_endpoint()}).check({});
    ASSERT_TRUE(checked.ok()) << version << ": " << checked.error();
    EXPECT_EQ(checked->has_value(), std::string(version) == "0.4.80-beta.1") << version;
  }
}

TEST_F(UpdaterTest, NoContentMeansNoUpdateAndStopsTheSearch) {
  LocalHttpServer second;
  server.route("GET", update_path(), [](const RecordedRequest&, HttpResponseWriter& out) { out.set_status(204); });
  auto checked = make_updater({local_endpoint(), second.base_url() + kUpdatePath}).check({});
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_FALSE(checked->has_value());
  EXPECT_EQ(second.requests().size(), 0u);
}

TEST_F(UpdaterTest, SkipsEndpointsThatFailAndNamesEveryFailure) {
  LocalHttpServer broken;
  broken.route("GET", update_path(), [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(500, "boom");
  });
  LocalHttpServer garbled;
  garbled.route("GET", update_path(), [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, "{not json", "application/json");
  });
  LocalHttpServer other_platform;
  other_platform.route("GET", update_path(), [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"({"version":"9.0.0","platforms":{"plan9-mips":{"url":"https://x","signature":"y"}}})");
  });
  const unsigned short closed_port = quorvex::testing::unused_local_port();
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port) + kUpdatePath;
  auto failed = make_updater({unreachable, broken.base_url() + kUpdatePath, garbled.base_url() + kUpdatePath,
                              other_platform.base_url() + kUpdatePath})
                    .check({});
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("status 500"), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("not JSON"), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("no package for platform linux-"), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("127.0.0.1:" + std::to_string(closed_port) + "/api/desktop/updates/linux/"),
            std::string::npos)
      << failed.error();

  // A working endpoint after the failing ones is used.
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  auto checked = make_updater({broken.base_url() + kUpdatePath, garbled.base_url() + kUpdatePath, local_endpoint()})
                     .check({});
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_TRUE(checked->has_value());
}

// Plain http reaches only this computer, and only at the address given: a package or manifest
// elsewhere over http is refused before any request, and a redirect from this computer is not
// followed.
TEST_F(UpdaterTest, PlainHttpOnlyToThisComputer) {
  LocalHttpServer elsewhere;  // stands for any other host: reached only through the redirect below
  elsewhere.route("GET", "/pkg/quorvex", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, kNewBuild, "application/octet-stream");
  });
  const std::string moved_to = elsewhere.url("/pkg/quorvex");
  server.route("GET", "/moved/quorvex", [moved_to](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(302);
    out.set_header("Location", moved_to);
  });
  // 0.0.0.0 is not this computer's loopback but never leaves it, so a refusal that failed would
  // send nothing elsewhere.
  const std::string away = "http://0.0.0.0:" + std::to_string(quorvex::testing::unused_local_port());
  const std::string local_port = std::to_string(quorvex::testing::unused_local_port());
  struct Case {
    const char* name;
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {"another address", away + "/pkg/quorvex",
       "cannot download " + away + "/pkg/quorvex: plain HTTP is allowed only to this computer (127.0.0.1, ::1 or "
       "localhost)"},
      {"another IPv6 address", "http://[::]:" + local_port + "/pkg/quorvex",
       "plain HTTP is allowed only to this computer"},
      {"a user before this computer", "http://updates@127.0.0.1:" + local_port + "/pkg/quorvex",
       "plain HTTP is allowed only to this computer"},
      {"a redirect away", server.url("/moved/quorvex"), "failed with status 302"},
      {"another scheme", "ftp://127.0.0.1:" + local_port + "/pkg/quorvex", "only https addresses are allowed"},
  };
  for (const Case& c : cases) {
    AvailableUpdate update;
    update.version = "0.5.0";
    update.package = {c.url, signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0")};
    auto package = make_updater({local_endpoint()}).download(update, {});
    ASSERT_FALSE(package.ok()) << c.name;
    EXPECT_NE(package.error().find(c.error), std::string::npos) << c.name << ": " << package.error();
  }
  EXPECT_TRUE(elsewhere.requests().empty());

  // An endpoint elsewhere over http is refused the same way, and the search goes on.
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  auto checked = make_updater({away + kUpdatePath, local_endpoint()}).check({});
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_TRUE(checked->has_value());
  auto refused = make_updater({away + kUpdatePath}).check({});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("plain HTTP is allowed only to this computer"), std::string::npos) << refused.error();
}

TEST_F(UpdaterTest, RefusesPlainHttpUnlessAllowed) {
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  auto refused = make_updater({local_endpoint()}, /*insecure=*/false).check({});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("plain HTTP"), std::string::npos) << refused.error();
  EXPECT_EQ(server.requests().size(), 0u);

  // A package address over plain HTTP is refused the same way.
  AvailableUpdate update;
  update.version = "0.5.0";
  update.package = {server.url("/pkg/quorvex"), signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0")};
  auto package = make_updater({local_endpoint()}, false).download(update, {});
  ASSERT_FALSE(package.ok());
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(UpdaterTest, FillsThePlaceholdersAndSendsTheCallersHeaders) {
  serve_manifest("0.5.0", signer.release_signature_base64(kNewBuild, "quorvex", "0.5.0"));
  RequestOptions options;
  options.headers.push_back({"Cache-Control", "no-cache"});
  auto checked = make_updater({local_endpoint()}).check(options);
  ASSERT_TRUE(checked.ok()) << checked.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, update_path());
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
}

TEST(UpdaterSettings, ReadsTheApplicationsSettings) {
  auto settings = read_updater_settings(Json::parse(R"({
    "dangerousInsecureTransportProtocol": true,
    "endpoints": ["https://updates.example/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}",
                  "http://127.0.0.1:1420/api/desktop/updates/{{target}}/{{arch}}/{{current_version}}"],
    "pubkey": "a2V5", "windows": {"installMode": "passive"}})"));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->endpoints.size(), 2u);
  EXPECT_TRUE(settings->dangerous_insecure_transport);
  EXPECT_EQ(settings->pubkey, "a2V5");
  EXPECT_FALSE(read_updater_settings(Json::parse(R"({"pubkey": "a2V5"})")).ok());
  EXPECT_FALSE(read_updater_settings(Json::parse(R"({"endpoints": []})")).ok());
  EXPECT_FALSE(read_updater_settings(Json::parse(R"({"endpoints": [1], "pubkey": "a2V5"})")).ok());
  EXPECT_FALSE(read_updater_settings(Json::parse(R"({"endpoints": ["https://x"], "pubkey": "k"})"))
                   ->dangerous_insecure_transport);
}

}  // namespace
}  // namespace quorvex::plugins::updater
