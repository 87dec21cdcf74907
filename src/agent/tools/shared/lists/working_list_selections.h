#pragma once
// Selections over lists already in memory: the pages and sources a web research report shows, the
// assistant messages that still carry reasoning, the handoff paths that failed, marker texts inside a
// window of text, the sub-folders a failed "cd" suggests, the toolchains of a set of languages and the
// cancellation events of running jobs. Input order is kept (a set's own order where the input is a set).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "llm/provider_chat_message.h"
#include "terminal/toolchain_detection.h"
#include "agent/current_versions/path_lists.h"

namespace quorvex::tools {

// One page a web research run fetched.
struct ResearchPage {
  std::string url;
  std::string title;
  std::string text;
  bool read = false;
};

// One source a web research run found.
struct ResearchSource {
  std::string title;
  std::string url;
};

// The most sources the "## Sources" list of a research report shows.
inline constexpr std::size_t kMaxUncitedSources = 8;

// The pages that were read and hold text that is not blank.
std::vector<std::reference_wrapper<const ResearchPage>> readable_pages(
    const std::vector<ResearchPage>& pages);
// The first sources (at most 8) whose url is not blank and does not occur in the brief (ASCII letter case
// ignored on both sides; the url is searched untrimmed).
std::vector<std::reference_wrapper<const ResearchSource>> uncited_sources(
    const std::vector<ResearchSource>& sources, std::string_view brief);
// The positions of the assistant messages (role exactly "assistant") that carry a non-empty reasoning text.
std::vector<std::size_t> assistant_reasoning_positions(const std::vector<llm::ProviderChatMessage>& messages);

// A byte span of a text, start not after end.
struct ByteSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};
// The text of each span that lies inside the window [first, end) and inside the text.
std::vector<std::string> span_texts_in_window(const std::vector<ByteSpan>& spans, ByteSpan window,
                                              std::string_view text);

// The names of the folder's sub-folders in byte order, without names that begin with "." and without
// "target" and "node_modules"; a link to a folder is no sub-folder; an unreadable folder gives none.
std::vector<std::string> list_child_folder_names(const std::filesystem::path& folder);

// The toolchains detect_project_toolchain finds for the languages, in the set's byte order; languages
// without a detection left out.
std::vector<terminal::ToolchainRecord> detect_listed_toolchains(const std::set<std::string>& languages,
                                                                const std::filesystem::path& project_root,
                                                                const terminal::ToolchainProbes& probes);

}  // namespace quorvex::tools
