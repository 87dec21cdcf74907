#include "llm/model_family.h"

#include <string>

#include "support/text.h"

namespace quorvex::llm {
namespace {

// Trimmed, ASCII capitals folded; other bytes untouched.
std::string normalise_id(std::string_view model_id) {
  return ascii_lower(trim_white_space(model_id));
}

bool starts_with(const std::string& id, std::string_view prefix) { return id.starts_with(prefix); }
bool contains(const std::string& id, std::string_view part) { return id.find(part) != std::string::npos; }

bool anthropic(const std::string& id) { return starts_with(id, "anthropic/") || contains(id, "claude"); }
bool deepseek(const std::string& id) { return starts_with(id, "deepseek/") || contains(id, "deepseek"); }
bool qwen(const std::string& id) {
  return starts_with(id, "qwen/") || starts_with(id, "alibaba/") || contains(id, "/qwen") ||
         contains(id, "qwen3") || contains(id, "qwen");
}
bool muse(const std::string& id) { return starts_with(id, "meta/muse") || contains(id, "muse-"); }
bool llama(const std::string& id) {
  if (muse(id)) return false;
  return starts_with(id, "meta-llama/") || contains(id, "/llama") || contains(id, "llama-") ||
         contains(id, "llama_");
}
bool openai(const std::string& id) { return starts_with(id, "openai/"); }

// Runs a test on the normalised id; a blank id fails every test.
template <typename Test>
bool test_id(std::string_view model_id, Test test) {
  const std::string id = normalise_id(model_id);
  return !id.empty() && test(id);
}

}  // namespace

ModelFamily model_family(std::string_view model_id) {
  const std::string id = normalise_id(model_id);
  if (id.empty()) return ModelFamily::Other;
  if (anthropic(id)) return ModelFamily::Anthropic;
  if ((starts_with(id, "google/") || contains(id, "gemini")) && contains(id, "gemini-3")) {
    return ModelFamily::Gemini3;
  }
  if (deepseek(id)) return ModelFamily::DeepSeekGlm;
  if (starts_with(id, "z-ai/") || contains(id, "/glm") || contains(id, "glm-") || contains(id, "glm_")) {
    return ModelFamily::DeepSeekGlm;
  }
  if (starts_with(id, "google/gemma") || contains(id, "gemma")) return ModelFamily::OpenWeight;
  if (qwen(id)) return ModelFamily::OpenWeight;
  if (contains(id, "nemotron")) return ModelFamily::OpenWeight;
  if (llama(id)) return ModelFamily::OpenWeight;
  if (muse(id)) return ModelFamily::OpenAiMuse;
  if (openai(id)) return ModelFamily::OpenAiMuse;
  return ModelFamily::Other;
}

bool is_anthropic_model(std::string_view model_id) { return test_id(model_id, anthropic); }
bool is_deepseek_model(std::string_view model_id) { return test_id(model_id, deepseek); }
bool is_qwen_model(std::string_view model_id) { return test_id(model_id, qwen); }
bool is_llama_model(std::string_view model_id) { return test_id(model_id, llama); }
bool is_muse_model(std::string_view model_id) { return test_id(model_id, muse); }
bool is_openai_model(std::string_view model_id) { return test_id(model_id, openai); }

}  // namespace quorvex::llm
