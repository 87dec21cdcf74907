// Which tab becomes a working tab, and how a DevTools accessibility tree becomes nodes: ignored
// nodes are silent wrappers, the shown states are kept as name=value, and roots are the nodes
// without a parent.
#include "browser/page/working_tab_choice.h"

#include <gtest/gtest.h>

#include "browser/page/capture_page_snapshot.h"

namespace quorvex::browser {
namespace {

TEST(WorkingTabChoice, TheRequestedTabElseTheBestRankedElseTheFirst) {
  const std::vector<BrowserTab> tabs = {
      {"blank", "about:blank", ""},       {"plain", "http://a.test/", "A"}, {"secure", "https://b.test/", "B"},
      {"secure2", "HTTPS://c.test/", "C"}, {"file", "file:///x.html", "X"}, {"other", "data:text/plain,x", ""},
  };
  EXPECT_EQ(pick_working_tab(tabs, "file")->id, "file");
  EXPECT_EQ(pick_working_tab(tabs, "gone")->id, "secure2") << "the later of two https tabs";
  EXPECT_EQ(pick_working_tab(tabs, std::nullopt)->id, "secure2");
  EXPECT_EQ(pick_working_tab({{"a", "about:blank", ""}, {"b", "chrome://newtab/", ""}}, std::nullopt)->id, "a");
  EXPECT_EQ(pick_working_tab({{"a", "about:blank", ""}, {"d", "data:,", ""}}, std::nullopt)->id, "d");
  EXPECT_EQ(pick_working_tab({}, "a"), std::nullopt);
}

TEST(AxTreeReading, IgnoredNodesAreSilentStatesAreKeptAndRootsHaveNoParent) {
  auto reply = parse_json(R"({"nodes":[
    {"nodeId":"1","role":{"type":"internalRole","value":"RootWebArea"},"name":{"type":"computedString","value":"Doc"},"childIds":["2","3"]},
    {"nodeId":"2","parentId":"1","ignored":true,"role":{"type":"role","value":"button"},"name":{"value":"hidden"},"childIds":["4"]},
    {"nodeId":"3","parentId":"1","role":{"value":"checkbox"},"name":{"value":"Agree"},"backendDOMNodeId":17,
     "properties":[{"name":"focusable","value":{"type":"boolean","value":true}},
                   {"name":"checked","value":{"type":"tristate","value":"mixed"}},
                   {"name":"disabled","value":{"type":"boolean","value":true}}]},
    {"nodeId":"4","parentId":"2","role":{"value":"StaticText"},"name":{"value":"inside"}},
    {"nodeId":"","role":{"value":"button"}},
    "junk"
  ]})");
  ASSERT_TRUE(reply.ok());
  AxTree tree = read_ax_tree(*reply);
  EXPECT_EQ(tree.root_ids, std::vector<std::string>{"1"});
  ASSERT_EQ(tree.nodes.size(), 4U);
  EXPECT_EQ(tree.nodes.at("2").role, "");
  EXPECT_EQ(tree.nodes.at("3").states, (std::vector<std::string>{"checked=mixed", "disabled=true"}));
  EXPECT_EQ(tree.nodes.at("3").backend_node_id, 17);
  EXPECT_TRUE(read_ax_tree(Json::object()).nodes.empty());
}

}  // namespace
}  // namespace quorvex::browser
