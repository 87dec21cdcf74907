#include "agent/receipts/reseating/reseat_results.h"

#include <algorithm>
#include <optional>
#include <set>

#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/seated_file_blocks.h"
#include "agent/receipts/reseating/tool_argument_compaction.h"
#include "agent/receipts/reseating/tool_call_paths.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/shared/change_summary/text_fragment_lists.h"
#include "agent/tools/edit/edit_result_texts.h"
#include "agent/tools/edit/file_checks.h"
#include "llm/kept_wire_text_release.h"
#include "paths/path_forms.h"
#include "support/text.h"
#include "terminal/host_toolchain_report.h"

namespace quorvex::tools::wire {
namespace {

const llm::ProviderChatMessage* first_tool_message(const std::vector<llm::ProviderChatMessage>& conversation,
                                                   std::string_view call_id) {
  for (const llm::ProviderChatMessage& message : conversation) {
    if (message.role == "tool" && message.tool_call_id == call_id) return &message;
  }
  return nullptr;
}

// The FILE blocks of the kept paths in the call's first tool message, joined by a blank line.
std::string kept_file_blocks(const std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                             const std::vector<std::string>& kept_paths) {
  const llm::ProviderChatMessage* message = first_tool_message(conversation, call_id);
  if (!message) return "";
  return extract_seated_file_blocks(message->content, kept_paths).value_or("");
}

// Rewrites the call's arguments and its tool messages (text and seated-file map).
void rewrite_exchange(std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                      const std::vector<std::string>& kept_paths, const std::string& text,
                      std::string (*rewrite_arguments)(std::string_view, const std::vector<std::string>&)) {
  for (llm::ProviderChatMessage& message : conversation) {
    if (message.role == "assistant" && message.tool_calls) {
      for (llm::ProviderToolCall& call : *message.tool_calls) {
        if (call.id != call_id) continue;
        call.function.arguments = rewrite_arguments(call.function.arguments, kept_paths);
        llm::forget_wire_text(message);
      }
    } else if (message.role == "tool" && message.tool_call_id == call_id) {
      message.content = text;
      llm::forget_wire_text(message);
      keep_seated_paths(message, kept_paths);
    }
  }
}

std::set<std::string> normalised_set(const std::vector<std::string>& paths) {
  std::set<std::string> set;
  for (const std::string& path : paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) set.insert(std::move(normal));
  }
  return set;
}

std::set<std::string> toolchain_languages(const std::set<std::string>& paths) {
  std::set<std::string> languages;
  for (const std::string& path : paths) {
    if (std::optional<std::string> language = terminal::toolchain_language_for_path(path)) {
      languages.insert(std::move(*language));
    }
  }
  return languages;
}

}  // namespace

void reseat_read_results(std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                         const std::vector<std::string>& kept_paths, bool hung) {
  std::string text;
  if (hung) {
    std::string body = kept_file_blocks(conversation, call_id, kept_paths);
    text = trim_white_space(body).empty() ? std::string(kNoInspectBodyText) : std::move(body);
  } else {
    const std::vector<RoundSummaryItem> lines{summary::ReadIntoCurrentVersions{kept_paths}};
    text = render_change_summary_lines(lines, {});
  }
  rewrite_exchange(conversation, call_id, kept_paths, text, &set_tool_call_paths);
}

std::string reseated_edit_text(std::string_view earlier_text, const std::vector<std::string>& kept_paths,
                               const std::vector<ReceiptLine>& lines) {
  const std::string body = extract_seated_file_blocks(earlier_text, kept_paths).value_or("");
  const std::set<std::string> kept = normalised_set(kept_paths);
  const std::set<std::string> languages = toolchain_languages(kept);

  bool edited = false;
  std::vector<FileCheckRecord> checks;
  std::vector<terminal::ToolchainRecord> toolchains;
  for (const ReceiptLine& line : lines) {
    if (const auto* edit = std::get_if<receipt::Edited>(&line)) {
      edited = edited || !edit->paths.empty();
    } else if (const auto* file_checks = std::get_if<receipt::ArchitectureFileChecks>(&line)) {
      for (const FileCheckRecord& check : file_checks->checks) {
        if (kept.empty() || kept.contains(paths::rooted_path_form_or_empty(check.path))) checks.push_back(check);
      }
    } else if (const auto* chains = std::get_if<receipt::ArchitectureToolchains>(&line)) {
      // With no language among the kept paths every toolchain is still reported.
      for (const terminal::ToolchainRecord& record : chains->toolchains) {
        if (languages.empty() || languages.contains(record.language)) toolchains.push_back(record);
      }
    }
  }

  const std::string sections =
      join_texts(collect_trimmed_texts({render_architecture_check(checks),
                                        terminal::render_host_toolchain_block(toolchains)}),
                 "\n\n");
  return edit_result_header(body, edited ? "edit" : "create", sections);
}

void reseat_edit_results(std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                         const std::vector<std::string>& kept_paths, const std::vector<ReceiptLine>& lines,
                         bool hung) {
  std::string text;
  if (hung) {
    const llm::ProviderChatMessage* message = first_tool_message(conversation, call_id);
    text = reseated_edit_text(message ? std::string_view(message->content) : std::string_view(), kept_paths, lines);
  } else {
    text = render_change_summary_lines(lines, {});
  }
  rewrite_exchange(conversation, call_id, kept_paths, text, &compact_tool_arguments);
}

}  // namespace quorvex::tools::wire
