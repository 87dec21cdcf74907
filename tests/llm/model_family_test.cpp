#include "llm/model_family.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvex::llm {
namespace {

struct FamilyCase {
  std::string id;
  ModelFamily family;
};

class LlmModelFamilyTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(LlmModelFamilyTest, ClassifiesId) {
  EXPECT_EQ(model_family(GetParam().id), GetParam().family) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(
    LlmIds, LlmModelFamilyTest,
    ::testing::Values(FamilyCase{"  Anthropic/Claude-Sonnet-5 \t", ModelFamily::Anthropic},
                      FamilyCase{"some-vendor/my-claude-fork", ModelFamily::Anthropic},
                      FamilyCase{"", ModelFamily::Other}, FamilyCase{" \n\u3000", ModelFamily::Other},
                      FamilyCase{"google/gemini-2.5-pro", ModelFamily::Other},
                      FamilyCase{"google/gemini-3.8-flash", ModelFamily::Gemini3},
                      FamilyCase{"othervendor/gemini-3-clone", ModelFamily::Gemini3},
                      FamilyCase{"google/gemma-3-27b-it", ModelFamily::OpenWeight},
                      FamilyCase{"x/claude-gemini-3", ModelFamily::Anthropic},
                      FamilyCase{"x/deepseek-qwen-distill", ModelFamily::DeepSeekGlm},
                      FamilyCase{"z-ai/something", ModelFamily::DeepSeekGlm},
                      FamilyCase{"thudm/glm-4", ModelFamily::DeepSeekGlm},
                      FamilyCase{"alibaba/tongyi", ModelFamily::OpenWeight},
                      FamilyCase{"qwen/qwen3.8-max-0902", ModelFamily::OpenWeight},
                      FamilyCase{"nvidia/llama-3.1-nemotron-70b", ModelFamily::OpenWeight},
                      FamilyCase{"meta/muse-spark-1.3", ModelFamily::OpenAiMuse},
                      FamilyCase{"meta-llama/llama-3.3-70b", ModelFamily::OpenWeight},
                      FamilyCase{"meta-llama/muse-llama-x", ModelFamily::OpenAiMuse},
                      FamilyCase{"openai/gpt-5", ModelFamily::OpenAiMuse},
                      FamilyCase{"gpt-5", ModelFamily::Other},
                      FamilyCase{"DeepSeek/DeepSeek-V4", ModelFamily::DeepSeekGlm},
                      // Fullwidth capitals are not folded.
                      FamilyCase{"\uFF23\uFF2C\uFF21\uFF35\uFF24\uFF25", ModelFamily::Other}));

TEST(LlmModelIdTest, BlankIdFailsEveryTest) {
  for (const char* id : {"", "   ", "\t\n"}) {
    EXPECT_FALSE(is_anthropic_model(id));
    EXPECT_FALSE(is_deepseek_model(id));
    EXPECT_FALSE(is_qwen_model(id));
    EXPECT_FALSE(is_llama_model(id));
    EXPECT_FALSE(is_muse_model(id));
    EXPECT_FALSE(is_openai_model(id));
  }
}

TEST(LlmModelIdTest, VendorTests) {
  EXPECT_TRUE(is_anthropic_model(" ANTHROPIC/x "));
  EXPECT_TRUE(is_deepseek_model("vendor/DeepSeek-r1"));
  EXPECT_TRUE(is_qwen_model("alibaba/tongyi"));
  EXPECT_TRUE(is_qwen_model("vendor/QwQ-qwen"));
  EXPECT_FALSE(is_qwen_model("thudm/glm-4"));
  EXPECT_TRUE(is_llama_model("vendor/llama_7b"));
  EXPECT_FALSE(is_llama_model("meta-llama/muse-x"));
  EXPECT_FALSE(is_llama_model("vendor/ollama"));
  EXPECT_TRUE(is_muse_model("Meta/Muse"));
  EXPECT_TRUE(is_openai_model(" OpenAI/gpt-5"));
  EXPECT_FALSE(is_openai_model("azure/openai/gpt-5"));
}

}  // namespace
}  // namespace quorvex::llm
