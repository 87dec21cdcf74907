#include "agent/tools/shared/lists/working_list_selections.h"

#include <algorithm>
#include <system_error>

#include "support/text.h"

namespace quorvex::tools {

std::vector<std::reference_wrapper<const ResearchPage>> readable_pages(
    const std::vector<ResearchPage>& pages) {
  std::vector<std::reference_wrapper<const ResearchPage>> out;
  for (const ResearchPage& page : pages) {
    if (page.read && !trim_white_space(page.text).empty()) out.emplace_back(page);
  }
  return out;
}

std::vector<std::reference_wrapper<const ResearchSource>> uncited_sources(
    const std::vector<ResearchSource>& sources, std::string_view brief) {
  const std::string lowered_brief = ascii_lower(brief);
  std::vector<std::reference_wrapper<const ResearchSource>> out;
  for (const ResearchSource& source : sources) {
    if (out.size() == kMaxUncitedSources) break;
    if (trim_white_space(source.url).empty()) continue;
    if (lowered_brief.find(ascii_lower(source.url)) != std::string::npos) continue;
    out.emplace_back(source);
  }
  return out;
}

std::vector<std::size_t> assistant_reasoning_positions(
    const std::vector<llm::ProviderChatMessage>& messages) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const llm::ProviderChatMessage& message = messages[i];
    if (message.role == "assistant" && message.reasoning && !message.reasoning->empty()) out.push_back(i);
  }
  return out;
}

std::vector<std::string> span_texts_in_window(const std::vector<ByteSpan>& spans, ByteSpan window,
                                              std::string_view text) {
  std::vector<std::string> out;
  for (const ByteSpan& span : spans) {
    if (span.start < window.start || span.end > window.end || span.end > text.size() ||
        span.start > span.end) {
      continue;
    }
    out.emplace_back(text.substr(span.start, span.end - span.start));
  }
  return out;
}

std::vector<std::string> list_child_folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return out;
  for (auto it = std::filesystem::begin(entries); it != std::filesystem::end(entries); it.increment(error)) {
    if (error) break;
    std::error_code status_error;
    if (it->symlink_status(status_error).type() != std::filesystem::file_type::directory) continue;
    std::string name = to_valid_utf8(it->path().filename().string());
    if (name.starts_with(".") || name == "target" || name == "node_modules") continue;
    out.push_back(std::move(name));
  }
  // The listing's own order is whatever the file system gives; byte order makes the suggestion stable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<terminal::ToolchainRecord> detect_listed_toolchains(const std::set<std::string>& languages,
                                                                const std::filesystem::path& project_root,
                                                                const terminal::ToolchainProbes& probes) {
  std::vector<terminal::ToolchainRecord> out;
  for (const std::string& language : languages) {
    if (auto record = terminal::detect_project_toolchain(project_root, probes, language)) {
      out.push_back(std::move(*record));
    }
  }
  return out;
}

}  // namespace quorvex::tools
