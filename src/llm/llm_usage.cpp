#include "llm/llm_usage.h"

#include "records/codec.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>

namespace quorvex::llm {
namespace {

constexpr std::uint64_t kCountMax = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, kCountMax));
}

// A non-negative integer (not a float), cut to its low 32 bits.
std::optional<std::uint32_t> count_value(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  if (value->is_number_integer()) {
    const std::int64_t n = value->get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
  }
  return std::nullopt;
}

std::uint32_t first_count(const Json& usage, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (auto count = count_value(find_member(usage, key))) return *count;
  }
  return 0;
}

double read_cost(const Json& usage) {
  for (std::string_view key : {"cost", "total_cost", "totalCost"}) {
    const Json* value = find_member(usage, key);
    if (value == nullptr || !value->is_number()) continue;
    const double cost = value->get<double>();
    if (std::isfinite(cost) && cost >= 0.0) return cost + 0.0;  // -0 becomes 0
  }
  return 0.0;
}

}  // namespace

LlmUsage read_llm_usage(const Json& reply) {
  static const Json kNothing;
  const Json* found = find_member(reply, "usage");
  const Json& usage = found ? *found : kNothing;

  LlmUsage out;
  out.prompt_tokens = first_count(usage, {"prompt_tokens", "promptTokens"});
  out.completion_tokens = first_count(usage, {"completion_tokens", "completionTokens"});
  out.cached_tokens = first_count(usage, {"cached_tokens", "cachedTokens"});
  if (const Json* details = find_member(usage, "prompt_tokens_details")) {
    if (auto cached = count_value(find_member(*details, "cached_tokens"))) {
      out.cached_tokens = std::max(out.cached_tokens, *cached);
    }
  }
  const std::uint32_t reported_total = first_count(usage, {"total_tokens", "totalTokens"});
  out.total_tokens = std::max(reported_total, saturating_add(out.prompt_tokens, out.completion_tokens));
  out.cost = read_cost(usage);
  return out;
}

LlmUsage counted_llm_usage(LlmUsage usage) {
  usage.total_tokens = std::max(usage.total_tokens, saturating_add(usage.prompt_tokens, usage.completion_tokens));
  usage.cost = std::isfinite(usage.cost) && usage.cost >= 0.0 ? usage.cost + 0.0 : 0.0;
  return usage;
}

void add_llm_usage(LlmUsage& total, const LlmUsage& more) {
  total.prompt_tokens = saturating_add(total.prompt_tokens, more.prompt_tokens);
  total.completion_tokens = saturating_add(total.completion_tokens, more.completion_tokens);
  total.total_tokens = saturating_add(total.total_tokens, more.total_tokens);
  total.cached_tokens = saturating_add(total.cached_tokens, more.cached_tokens);
  total.cost += more.cost;
}

Json llm_usage_json(const LlmUsage& usage) {
  Json out = Json::object();
  out["promptTokens"] = usage.prompt_tokens;
  out["completionTokens"] = usage.completion_tokens;
  out["totalTokens"] = usage.total_tokens;
  out["cachedTokens"] = usage.cached_tokens;
  out["cost"] = finite_number(usage.cost);
  return out;
}

const records::RecordDescription<LlmUsage>& describe(records::Tag<LlmUsage>) {
  static const auto description = records::RecordDescription<LlmUsage>("LlmUsage")
                                      .required("promptTokens", &LlmUsage::prompt_tokens)
                                      .required("completionTokens", &LlmUsage::completion_tokens)
                                      .required("totalTokens", &LlmUsage::total_tokens)
                                      .defaulted("cachedTokens", &LlmUsage::cached_tokens)
                                      .defaulted("cost", &LlmUsage::cost);
  return description;
}

}  // namespace quorvex::llm
