// A provider that quotes the caller's key back: the one-shot, streamed and model-list calls mask
// the request's credentials in their error texts, whatever part of the provider's text held them.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "llm/chat_once.h"
#include "llm/model_list_fetch.h"
#include "llm/provider_errors.h"
#include "llm/stream_chat.h"
#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "support/text.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using runtime::Task;

// Where the scripted provider puts the key it received.
const std::string kEcho(quorvex::testing::kKeyPlaceholder);

// Every way the key could be read in a text: as sent, and escaped inside JSON strings.
std::vector<std::string> written_forms(const std::string& key) {
  const std::string quoted = Json(key).dump();
  std::vector<std::string> forms = {key, quoted.substr(1, quoted.size() - 2)};
  return forms;
}

enum class Call { once, stream, models };

struct EchoCase {
  const char* name;
  Call call;
  std::string api_key;  // as the user typed it (the request trims it)
  int status;           // of the scripted reply (models: of the listing)
  std::string body;     // a whole body, or for a streamed error event its JSON
  std::string kept;     // the provider's words that must stay readable around the mask
};

class CredentialMaskTest : public ::testing::TestWithParam<EchoCase> {
 protected:
  std::string run_failing(const EchoCase& c) {
    if (c.call == Call::models) {
      provider.set_models_reply(c.status, c.body);
      ModelListFetchOptions options;
      options.start_timeout = 10s;
      auto listed = fetch_model_catalog({provider.chat_url(), c.api_key, {}}, options);
      return listed.ok() ? "(listed)" : listed.error();
    }
    if (c.call == Call::stream) {
      if (c.status == 200) {
        provider.enqueue(ReplyScript().error_event(Json::parse(c.body)).done());
      } else {
        provider.enqueue(ReplyScript::http_error(c.status, c.body));
      }
      StreamChatRequest request;
      request.body = {{"model", "m"}, {"stream", true}};
      request.api_key = c.api_key;
      request.model = "m";
      request.endpoint = provider.chat_url();
      request.transfers = loop_.client();
    request.transfers = loop_.client();
      request.start_timeout = 10s;
      auto result = runtime::testing::run_task<Result<StreamedCompletion>>(
          runtime_, [request]() -> Task<Result<StreamedCompletion>> { co_return co_await openrouter_stream_chat(request); });
      return result.ok() ? "(completed)" : result.error();
    }
    provider.enqueue(ReplyScript::http_error(c.status, c.body));
    ChatOnceRequest request;
    request.body = {{"model", "m"}};
    request.api_key = c.api_key;
    request.endpoint = provider.chat_url();
    request.transfers = loop_.client();
    auto result = runtime::testing::run_task<Result<Json>>(
        runtime_, [request]() -> Task<Result<Json>> { co_return co_await openrouter_chat_once(request); });
    return result.ok() ? "(answered)" : result.error();
  }

  LocalLlmProvider provider;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
};

TEST_P(CredentialMaskTest, TheKeyNeverReachesTheErrorText) {
  const EchoCase& c = GetParam();
  const std::string error = run_failing(c);
  const std::string key(trim_white_space(c.api_key));
  // The provider did quote the key back.
  const auto requests = c.call == Call::models ? provider.models_requests() : provider.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + key);

  for (const std::string& form : written_forms(key)) {
    EXPECT_EQ(error.find(form), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_NE(error.find(std::string(kCredentialMask)), std::string::npos) << c.name << ": " << error;
  EXPECT_NE(error.find(c.kept), std::string::npos) << c.name << ": " << error;
}

const std::string kPlainKey = "sk-live-4f9a2c7e1b";
const std::string kOddKey = "  ab/cd\"ef\\gh+ij=  ";  // slash, quote and backslash; blanks trimmed before sending

INSTANTIATE_TEST_SUITE_P(
    EchoedKeys, CredentialMaskTest,
    ::testing::Values(
        EchoCase{"one-shot, in the error message", Call::once, kPlainKey, 401,
                 R"({"error":{"message":"Incorrect API key provided: )" + kEcho + R"(."}})",
                 "OpenAI-compatible endpoint error (401 Unauthorized): {\"error\":{\"message\":\"Incorrect API key "
                 "provided: [redacted].\"}}"},
        EchoCase{"one-shot, in a nested error field", Call::once, kPlainKey, 400,
                 R"({"error":{"message":"bad request","metadata":{"raw":{"header":"Bearer )" + kEcho + R"("}}}})",
                 R"("raw":{"header":"[redacted]"})"},
        EchoCase{"one-shot, an odd key escaped in JSON", Call::once, kOddKey, 403,
                 R"({"error":{"message":"key )" + kEcho + R"( is disabled"}})", "key [redacted] is disabled"},
        EchoCase{"one-shot, plain text", Call::once, kPlainKey, 500, "upstream rejected key=" + kEcho + ";",
                 "upstream rejected key=[redacted];"},
        EchoCase{"streamed, an error event", Call::stream, kPlainKey, 200,
                 R"({"code":401,"message":"key )" + kEcho + R"( is over quota"})",
                 "OpenAI-compatible endpoint stream error: {\"code\":401,\"message\":\"key [redacted] is over quota\"}"},
        EchoCase{"streamed, an odd key in an error event", Call::stream, kOddKey, 200,
                 R"({"message":"no such key: )" + kEcho + R"("})", "no such key: [redacted]"},
        EchoCase{"streamed, an error status", Call::stream, kPlainKey, 429,
                 R"({"error":{"message":"rate limit for )" + kEcho + R"("}})",
                 "OpenAI-compatible endpoint error (429 Too Many Requests): "},
        EchoCase{"model list, in the error message", Call::models, kPlainKey, 401,
                 R"({"error":{"message":"Incorrect API key provided: )" + kEcho + R"("}})",
                 "Incorrect API key provided: [redacted]"},
        EchoCase{"model list, an odd key", Call::models, kOddKey, 401,
                 R"({"message":"Authorization: Bearer )" + kEcho + R"("})", "Authorization: [redacted]"}),
    [](const ::testing::TestParamInfo<EchoCase>& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(CredentialMask, MasksOnlyTheRequestsOwnCredentials) {
  const struct {
    const char* name;
    std::string text;
    std::string key;
    std::string masked;
  } cases[] = {
      {"blank key", "key sk-1 here", "  ", "key sk-1 here"},
      {"absent", "nothing to hide", "sk-1", "nothing to hide"},
      {"key", "key sk-1 here, again sk-1", " sk-1 ", "key [redacted] here, again [redacted]"},
      {"bearer header value", "Authorization: Bearer sk-1", "sk-1", "Authorization: [redacted]"},
      {"JSON-escaped", R"("k\"e\\y\/1")", "k\"e\\y/1", R"("[redacted]")"},
      {"class prefix kept", "vantor.provider_body:vantor", "vantor", "vantor.provider_body:[redacted]"},
      {"not a class prefix", "vantor.x y:vantor", "vantor", "[redacted].x y:[redacted]"},
      {"a mask is not searched again", "Bearer red", "red", "[redacted]"},
      {"key inside the mask's word", "redacted red", "red", "[redacted]acted [redacted]"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_request_credentials(c.text, c.key), c.masked) << c.name;
}

}  // namespace
}  // namespace quorvex::llm
