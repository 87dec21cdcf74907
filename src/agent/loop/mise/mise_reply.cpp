#include "agent/loop/mise/mise_reply.h"

#include <algorithm>

#include "agent/loop/mise/mise_prompt.h"
#include "support/text.h"

namespace quorvex::host_turn {

Result<MiseArgumentsRead> parse_mise_tool_arguments(const std::vector<llm::ProviderToolCall>& calls) {
  if (calls.empty()) return Err(std::string(kMiseNoToolCall));
  auto named = std::find_if(calls.begin(), calls.end(), [](const llm::ProviderToolCall& call) {
    return call.function.name == kMiseToolName;
  });
  const llm::ProviderToolCall& call = named != calls.end() ? *named : calls.front();
  std::string text = trimmed(call.function.arguments);
  if (text.empty()) return Err(std::string(kMiseEmptyArguments));
  Result<records::MiseArguments> read = records::read_mise_json(text);
  if (!read.ok()) return Err(std::string(kMiseArgumentsParseFailed) + read.error());
  return MiseArgumentsRead{std::move(text), std::move(read).value()};
}

MiseUiWork parse_ui_work(std::string_view text) {
  std::string word(trim_white_space(text));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' || c == '-') c = '_';
  }
  if (word == "existing" || word == "existing_styles") return MiseUiWork::Existing;
  if (word == "new" || word == "new_styles") return MiseUiWork::New;
  if (word == "both") return MiseUiWork::Both;
  return MiseUiWork::NotApplicable;
}

std::vector<std::string> dedupe_files_to_load(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    std::string clean = trimmed(path);
    if (clean.empty()) continue;
    std::replace(clean.begin(), clean.end(), '\\', '/');
    if (std::find(kept.begin(), kept.end(), clean) == kept.end()) kept.push_back(std::move(clean));
  }
  return kept;
}

MiseAnswer mise_answer_of(const records::MiseArguments& arguments, bool file_tree) {
  MiseAnswer answer;
  answer.user_expects = trimmed(arguments.user_expects);
  if (answer.user_expects.empty()) answer.user_expects = "(unparsed)";
  answer.ui_work = parse_ui_work(arguments.ui_work);
  if (file_tree) answer.files_to_load = dedupe_files_to_load(arguments.files_to_load);
  return answer;
}

}  // namespace quorvex::host_turn
