#include "agent/turn/snapshot/snake_case_usage.h"

namespace quorvex::turn {

const records::RecordDescription<SnakeCaseUsage>& describe(records::Tag<SnakeCaseUsage>) {
  using R = SnakeCaseUsage;
  static const auto description = records::RecordDescription<R>("SnakeCaseUsage")
                                      .required("prompt_tokens", &R::prompt_tokens)
                                      .required("completion_tokens", &R::completion_tokens)
                                      .required("total_tokens", &R::total_tokens)
                                      .required("cached_tokens", &R::cached_tokens)
                                      .optional("fresh_prompt_tokens", &R::fresh_prompt_tokens)
                                      .omit_when_absent()
                                      .defaulted("cost", &R::cost);
  return description;
}

SnakeCaseUsage snake_case_usage(const llm::LlmUsage& usage) {
  SnakeCaseUsage snake;
  snake.prompt_tokens = usage.prompt_tokens;
  snake.completion_tokens = usage.completion_tokens;
  snake.total_tokens = usage.total_tokens;
  snake.cached_tokens = usage.cached_tokens;
  snake.cost = usage.cost;
  return snake;
}

}  // namespace quorvex::turn
