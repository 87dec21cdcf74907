// libcurl opened at the first exchange: the table names a library it cannot open (or one that is
// not libcurl), and through the test host a start loads no libcurl, its first exchange against a
// local server opens it and works, and a libcurl the loader cannot open fails the exchange with
// the library's name while the host goes on.

#include "http/curl_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_llm_provider.h"
#include "testing/process_files.h"
#include "testing/temp_dir.h"

namespace quorvex::http {
namespace {

constexpr const char* kModelListCommand = "vantor_openai_compatible_models";

bool maps_library(pid_t pid, const std::string& soname) {
  return testing::read_process_file("/proc/" + std::to_string(pid) + "/maps").find("/" + soname) !=
         std::string::npos;
}

TEST(CurlLibrary, NamesALibraryItCannotOpenOrThatIsNotLibcurl) {
  struct Case {
    const char* soname;
    std::vector<std::string> said;
  };
  for (const Case& each : {
           Case{"libquorvex-absent.so.4",
                {"the HTTP library: libquorvex-absent.so.4 could not be opened: ",
                 "cannot open shared object file"}},
           Case{"libz.so.1", {"the HTTP library: libz.so.1 has no function curl_global_init: "}},
       }) {
    SCOPED_TRACE(each.soname);
    const Result<detail::CurlLibrary> opened = detail::CurlLibrary::open(each.soname);
    ASSERT_FALSE(opened.ok());
    for (const std::string& part : each.said) EXPECT_NE(opened.error().find(part), std::string::npos) << opened.error();
  }
}

TEST(CurlLibrary, TheProcessOpensLibcurlOnce) {
  const Result<detail::CurlLibrary>& first = detail::curl_library();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(&detail::curl_library(), &first);
  EXPECT_EQ(first->library.soname(), detail::kCurlSoname);
}

class CurlAtFirstExchangeHost : public testing::HostTest {};

TEST_F(CurlAtFirstExchangeHost, AStartLoadsNoLibcurlAndItsFirstExchangeOpensIt) {
  testing::LocalLlmProvider provider;
  provider.set_models(Json{{"object", "list"}, {"data", Json::array({Json{{"id", "local/model"}}})}});
  testing::TestHostProcess& host = this->host();
  // The host answers calls once its start is done.
  (void)host.call("vantor_desktop_platform");
  EXPECT_FALSE(maps_library(host.pid(), detail::kCurlSoname));

  const Json models = testing::answer_value(host.call(kModelListCommand, Json{{"endpoint", provider.chat_url()}}));
  EXPECT_NE(models.dump().find("local/model"), std::string::npos) << models.dump();
  ASSERT_EQ(provider.models_requests().size(), 1u);
  EXPECT_TRUE(maps_library(host.pid(), detail::kCurlSoname));
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(CurlAtFirstExchangeHost, ALibcurlTheLoaderCannotOpenFailsTheExchangeByName) {
  // The loader's search finds this folder's libcurl first: an empty file, which it refuses.
  const testing::TempDir libraries;
  std::ofstream(libraries.path() / detail::kCurlSoname).flush();
  testing::TestHostOptions options = host_options();
  options.env["LD_LIBRARY_PATH"] = libraries.path().string();
  const auto host = start_host(options);

  testing::LocalLlmProvider provider;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string error =
        testing::answer_error(host->call(kModelListCommand, Json{{"endpoint", provider.chat_url()}}));
    EXPECT_NE(error.find("the HTTP library: libcurl.so.4 could not be opened: "), std::string::npos) << error;
    EXPECT_NE(error.find("file too short"), std::string::npos) << error;
  }
  EXPECT_TRUE(provider.models_requests().empty());
  EXPECT_EQ(host->close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::http
