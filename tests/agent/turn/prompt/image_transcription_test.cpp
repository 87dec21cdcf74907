// Which models take images, the transcription block, and the transcription side call against the local
// OpenAI-compatible provider.

#include "agent/turn/prompt/image_transcription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "llm/llm_task_runner.h"
#include "testing/local_llm_provider.h"

namespace quorvex::turn {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using Overlay = records::HostTurnLlmOverlay;

Overlay openrouter(std::string model) {
  Overlay settings;
  settings.provider = "OpenRouter ";
  settings.api_key = " sk-1 ";
  settings.model = std::move(model);
  return settings;
}

TEST(ImageCapableModel, KeyTestEndpointAliasesAndList) {
  Overlay no_key = openrouter("openai/gpt-5.5");
  no_key.api_key = " ";
  Overlay custom_without_byok = openrouter("local/anything");
  custom_without_byok.provider = "openai_compatible";
  custom_without_byok.endpoint = "http://127.0.0.1:1234/v1";
  Overlay custom_with_byok = custom_without_byok;
  custom_with_byok.byok_key = "byok";
  Overlay openrouter_blank_endpoint = openrouter("local/anything");
  openrouter_blank_endpoint.endpoint = "  ";
  Overlay byok_unlisted = custom_with_byok;
  byok_unlisted.endpoint.reset();
  Overlay byok_listed = byok_unlisted;
  byok_listed.model = "x-ai/grok-4.7";

  struct Case {
    const char* name;
    std::optional<Overlay> settings;
    bool capable;
  };
  const std::vector<Case> cases = {
      {"no settings", std::nullopt, false},
      {"listed model", openrouter(" openai/gpt-5.5 "), true},
      {"listed model in capitals", openrouter("GOOGLE/GEMINI-3.8-FLASH"), true},
      {"alias", openrouter("google/gemini-3.6-flash"), true},
      {"alias with a capital is neither mapped nor listed", openrouter("Google/gemini-3.6-flash"), false},
      {"alias to the house id", openrouter("stealth/ox-alpha"), true},
      {"unlisted", openrouter("openai/gpt-4o"), false},
      {"openrouter without a key", no_key, false},
      {"custom endpoint without OpenRouter credentials", custom_without_byok, false},
      {"custom endpoint with a byok key", custom_with_byok, true},
      {"a blank endpoint does not count", openrouter_blank_endpoint, false},
      {"byok key skips the key test; unlisted", byok_unlisted, false},
      {"byok key skips the key test; listed", byok_listed, true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_image_capable_model(c.settings), c.capable) << c.name;
}

TEST(ImageTranscriptionBlock, Forms) {
  const std::string done =
      "[image transcription \u2014 media was transcribed for a non-vision model]\n\n"
      "# Attached Image Transcription\n\nA login form.";
  const std::string failed =
      "[image transcription unavailable \u2014 media could not be transcribed for a non-vision model]\n\n"
      "# Attached Image Transcription Unavailable\n\nstatus: unavailable\nreason: transcription_failed\n"
      "image_count: 3\nThe user attached image(s), but transcription failed. Proceed from the user text and "
      "attachment names only.";
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> transcription;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"with text", " Fix this \n", std::string("\n A login form. "), "Fix this\n\n" + done},
      {"without text", "  ", std::string("A login form."), done},
      {"a blank transcription leaves the text", " Fix this ", std::string(" \n "), "Fix this"},
      {"failed, no text", "", std::nullopt, failed},
      {"failed, with text", "Fix", std::nullopt, "Fix\n\n" + failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(append_image_transcription(c.text, c.transcription, 3), c.result) << c.name;
}

class ImageTranscriptionCall : public ::testing::Test {
 protected:
  ImageTranscriptionRequest request() {
    ImageTranscriptionRequest in;
    in.images = {"data:image/png;base64,AA", "https://x.test/b.png"};
    in.api_key = "side-key";
    in.referer = "https://example.test";
    in.thread_id = "thread-9";
    in.cancel = token_;
    in.retry.pause = std::chrono::milliseconds(1);
    in.openrouter_url = provider_.openrouter_chat_url();
    in.transfers = loop_.client();
    return in;
  }

  ImageTranscription run(ImageTranscriptionRequest in) {
    auto outcome =
        llm::test_support::run_llm_task<ImageTranscription>(runtime_, [in]() { return transcribe_images(in); });
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(ImageTranscription{});
  }

  // The models of the requests from the `from`th on.
  std::vector<std::string> models_asked(std::size_t from = 0) {
    std::vector<std::string> models;
    const auto sent = provider_.chat_requests();
    for (std::size_t i = from; i < sent.size(); ++i) models.push_back(sent[i].body.value("model", ""));
    return models;
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

const std::string kFirst = "deepseek/deepseek-v4-flash-vision-exp";
const std::string kSecond = "google/gemini-3.8-flash";

TEST_F(ImageTranscriptionCall, FirstModelAnswers) {
  provider_.enqueue(ReplyScript::json_reply(
      ReplyScript::chat_completion_json("  Two screenshots of a login form.\n", "m",
                                        {{"prompt_tokens", 10}, {"completion_tokens", 4}, {"cost", 0.5}})));
  const ImageTranscription outcome = run(request());
  EXPECT_EQ(outcome.text, "Two screenshots of a login form.");
  EXPECT_EQ(outcome.usage.prompt_tokens, 10u);
  EXPECT_EQ(outcome.usage.completion_tokens, 4u);
  EXPECT_EQ(outcome.usage.cost, 0.5);

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["model"], kFirst);
  EXPECT_EQ(body["max_tokens"], 1200);
  EXPECT_EQ(body["temperature"], 0.1);
  EXPECT_EQ(body["stream"], false);
  ASSERT_EQ(body["messages"].size(), 1u);
  const Json& message = body["messages"][0];
  EXPECT_EQ(message["role"], "user");
  EXPECT_EQ(std::string(kImageTranscriptionPrompt).size(), 459u);
  EXPECT_EQ(message.dump().find("Transcribe and describe the attached image(s)") != std::string::npos, true);
  const std::string dumped = message.dump();
  EXPECT_LT(dumped.find("data:image/png;base64,AA"), dumped.find("https://x.test/b.png"));
  EXPECT_EQ(sent[0].header("authorization"), "Bearer side-key");
}

TEST_F(ImageTranscriptionCall, FallsBackAcrossModelsAndAttempts) {
  struct Case {
    const char* name;
    std::vector<ReplyScript> replies;
    std::optional<std::string> text;
    std::vector<std::string> models;
    std::uint32_t prompt_tokens;
  };
  const auto answer = [](std::string text) {
    return ReplyScript::json_reply(ReplyScript::chat_completion_json(text, "m", {{"prompt_tokens", 7}}));
  };
  const std::vector<Case> cases = {
      {"a retryable failure is tried three times, then the next model",
       {ReplyScript::http_error(500, "{}"), ReplyScript::http_error(502, "{}"),
        ReplyScript::http_error(503, "{}"), answer("diagram")},
       std::string("diagram"),
       {kFirst, kFirst, kFirst, kSecond},
       7},
      {"a key error moves on at once",
       {ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"), answer("photo")},
       std::string("photo"),
       {kFirst, kSecond},
       7},
      {"empty answers from both models: no text, both usages counted",
       {answer("  "), answer("")},
       std::nullopt,
       {kFirst, kSecond},
       14},
  };
  for (const Case& c : cases) {
    const std::size_t from = provider_.chat_requests().size();
    for (const ReplyScript& reply : c.replies) provider_.enqueue(reply);
    const ImageTranscription outcome = run(request());
    EXPECT_EQ(outcome.text, c.text) << c.name;
    EXPECT_EQ(models_asked(from), c.models) << c.name;
    EXPECT_EQ(outcome.usage.prompt_tokens, c.prompt_tokens) << c.name;
  }
}

TEST_F(ImageTranscriptionCall, NothingIsSentWithoutAKeyImagesOrWhenStopped) {
  ImageTranscriptionRequest no_key = request();
  no_key.api_key = "  ";
  EXPECT_EQ(run(no_key).text, std::nullopt);
  ImageTranscriptionRequest no_images = request();
  no_images.images.clear();
  EXPECT_EQ(run(no_images).text, std::nullopt);
  token_.cancel();
  EXPECT_EQ(run(request()).text, std::nullopt);
  EXPECT_TRUE(provider_.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::turn
