#pragma once
// Model-id rules: which family a model belongs to, and the vendor tests that
// some request options follow instead of the family.
//
// Every test trims the id (Unicode white space) and folds ASCII capitals
// only; an id that is blank fails every test.

#include <cstdint>
#include <string_view>

namespace quorvex::llm {

enum class ModelFamily : std::uint8_t {
  Other = 0,
  Anthropic = 1,
  Gemini3 = 2,
  DeepSeekGlm = 3,
  OpenWeight = 4,  // Gemma, Qwen, Nemotron, Llama
  OpenAiMuse = 5,
};

ModelFamily model_family(std::string_view model_id);

bool is_anthropic_model(std::string_view model_id);
bool is_deepseek_model(std::string_view model_id);
bool is_qwen_model(std::string_view model_id);
bool is_llama_model(std::string_view model_id);
bool is_muse_model(std::string_view model_id);
bool is_openai_model(std::string_view model_id);

}  // namespace quorvex::llm
