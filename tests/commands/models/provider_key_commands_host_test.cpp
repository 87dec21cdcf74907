// The provider key commands through the headless test host: a key stored by the window is read back
// by a later start on the same data folder, removed by an empty value, and never written elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_error;
using testing::answer_value;

class ProviderKeyCommandsHost : public testing::HostTest {};

TEST_F(ProviderKeyCommandsHost, AStoredKeyIsReadBackAfterARestartAndRemovedByAnEmptyValue) {
  const std::string secret = "sk-or-v1-0123456789abcdef";
  EXPECT_EQ(answer_value(host().call("vantor_provider_keys_read")), Json::object());
  EXPECT_EQ(answer_value(host().call("vantor_provider_key_store", {{"name", "openrouter"}, {"value", secret}})),
            nullptr);
  EXPECT_EQ(answer_value(host().call("vantor_provider_key_store",
                                     {{"name", "endpoint:http://127.0.0.1:9/v1/chat/completions"}, {"value", "k"}})),
            nullptr);
  EXPECT_EQ(host().close_and_wait().exit_code, 0);

  auto again = start_host();
  EXPECT_EQ(answer_value(again->call("vantor_provider_keys_read")),
            (Json{{"endpoint:http://127.0.0.1:9/v1/chat/completions", "k"}, {"openrouter", secret}}));
  EXPECT_EQ(answer_value(again->call("vantor_provider_key_store", {{"name", "openrouter"}, {"value", ""}})), nullptr);
  EXPECT_EQ(answer_value(again->call("vantor_provider_keys_read")),
            (Json{{"endpoint:http://127.0.0.1:9/v1/chat/completions", "k"}}));
  EXPECT_EQ(answer_error(again->call("vantor_provider_key_store", {{"name", " "}, {"value", secret}})),
            "A key name is required.");

  // The key lives only in the private key file of the data folder.
  const fs::path file = app_paths().data / "credentials" / "provider-keys.json";
  EXPECT_TRUE(fs::exists(file));
  std::ostringstream log;
  log << again->stderr_text();
  EXPECT_EQ(log.str().find(secret), std::string::npos);
}

}  // namespace
}  // namespace quorvex::commands
