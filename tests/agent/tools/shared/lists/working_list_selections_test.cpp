#include "agent/tools/shared/lists/working_list_selections.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::tools {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

template <class T>
std::vector<std::string> urls(const std::vector<std::reference_wrapper<const T>>& items) {
  std::vector<std::string> out;
  for (const T& item : items) out.push_back(item.url);
  return out;
}

TEST(WorkingListSelections, ResearchPagesAndSources) {
  const std::vector<ResearchPage> pages{{"u1", "t", "text", true},
                                        {"u2", "t", " \n ", true},
                                        {"u3", "t", "text", false},
                                        {"u4", "t", "x", true}};
  EXPECT_EQ(urls(readable_pages(pages)), (Texts{"u1", "u4"}));

  const std::vector<ResearchSource> sources{{"a", "/docs/A"}, {"b", "/Guide/B"}, {"c", ""}, {"d", "/c"}};
  EXPECT_EQ(urls(uncited_sources(sources, "Read /guide/b first")), (Texts{"/docs/A", "/c"}));
  std::vector<ResearchSource> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"s", "https://e.com/" + std::to_string(i)});
  EXPECT_EQ(uncited_sources(ten, "No brief returned.").size(), 8u);
  EXPECT_EQ(uncited_sources(ten, "No brief returned.").back().get().url, "https://e.com/7");
  // The url is searched untrimmed, so padding keeps a cited url from matching.
  EXPECT_EQ(urls(uncited_sources({{"p", " /x "}}, "see /x")), (Texts{" /x "}));
}

TEST(WorkingListSelections, ReasoningPositions) {
  std::vector<llm::ProviderChatMessage> messages(5);
  messages[0].role = "user";
  messages[0].reasoning = "r";
  messages[1].role = "assistant";
  messages[1].reasoning = "thinking";
  messages[2].role = "assistant";
  messages[3].role = "assistant";
  messages[3].reasoning = "";
  messages[4].role = "assistant";
  messages[4].reasoning = "  ";
  EXPECT_EQ(assistant_reasoning_positions(messages), (std::vector<std::size_t>{1, 4}));
}

TEST(WorkingListSelections, SpansInWindow) {
  const std::string text = "0123456789ABCDEF";
  const std::vector<ByteSpan> spans{{2, 4}, {5, 9}, {9, 11}, {14, 20}, {0, 1}};
  EXPECT_EQ(span_texts_in_window(spans, {2, 10}, text), (Texts{"23", "5678"}));
  EXPECT_EQ(span_texts_in_window(spans, {0, 40}, text), (Texts{"23", "5678", "9A", "0"}));
}

TEST(WorkingListSelections, ChildFolderNames) {
  quorvex::testing::TempDir dir;
  for (const char* name : {".git", "node_modules", "Target", "src", "target"})
    fs::create_directories(dir.path() / name);
  std::ofstream(dir.path() / "readme.md") << "r";
  fs::create_symlink(dir.path() / "src", dir.path() / "linked");
  EXPECT_EQ(list_child_folder_names(dir.path()), (Texts{"Target", "src"}));
  EXPECT_TRUE(list_child_folder_names(dir.path() / "missing").empty());
}

}  // namespace
}  // namespace quorvex::tools
