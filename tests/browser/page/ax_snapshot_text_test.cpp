// The page as indented accessibility text: silent wrappers indent their children anyway, controls
// get [e#] refs only with a DOM node, texts are cut to 160 characters, and the rendering stops at
// depth 8 and at 100 lines.
#include "browser/page/ax_snapshot_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.h"

namespace quorvex::browser {
namespace {

struct Tree {
  AxNodesById nodes;
  AxNode& add(std::string id, std::string role, std::string name, std::vector<std::string> children = {},
              std::optional<std::int64_t> backend = std::nullopt, std::vector<std::string> states = {}) {
    AxNode node{id, backend, std::move(children), std::move(role), std::move(name), std::move(states)};
    return nodes[id] = std::move(node);
  }
  std::string render(const std::string& root, bool refs, AxRenderState* out = nullptr) const {
    AxRenderState state;
    state.include_refs = refs;
    std::vector<std::string> lines;
    render_ax_snapshot(nodes.at(root), nodes, lines, state, 0);
    if (out != nullptr) *out = state;
    return join_lines(lines);
  }
};

TEST(AxSnapshotText, RolesBecomeLinesAndControlsWithADomNodeGetRefs) {
  Tree tree;
  tree.add("root", "RootWebArea", "Shop", {"h", "wrap", "missing", "para"});
  tree.add("h", "heading", "", {});
  tree.add("wrap", "generic", "ignored", {"b1", "b2", "box", "blank"});
  tree.add("b1", "button", " Buy ", {}, 31, {"disabled=true"});
  tree.add("b2", "link", "", {}, std::nullopt);
  tree.add("box", "textbox", "Name", {}, 33, {"required=true", "focused=false"});
  tree.add("blank", "StaticText", "   ");
  tree.add("para", "paragraph", std::string(200, 'x'));
  AxRenderState state;
  EXPECT_EQ(tree.render("root", true, &state),
            "RootWebArea \"Shop\"\n"
            "  heading \"\"\n"
            "    [e1] button \"Buy\" (disabled=true)\n"
            "    link \"\"\n"
            "    [e2] textbox \"Name\" (required=true, focused=false)\n"
            "  " + std::string(160, 'x'));
  EXPECT_EQ(state.element_refs, (ElementRefs{{"e1", 31}, {"e2", 33}}));
  EXPECT_EQ(state.next_ref, 2U);
  EXPECT_EQ(state.line_count, 6U);

  AxRenderState without;
  EXPECT_NE(tree.render("root", false, &without).find("    button \"Buy\" (disabled=true)"), std::string::npos);
  EXPECT_TRUE(without.element_refs.empty());
}

TEST(AxSnapshotText, NothingBelowDepthEightAndNoMoreThanAHundredLines) {
  Tree deep;
  for (int level = 0; level < 12; ++level) {
    std::vector<std::string> children;
    if (level < 11) children.push_back("n" + std::to_string(level + 1));
    deep.add("n" + std::to_string(level), "group", "level " + std::to_string(level), children);
  }
  std::string text = deep.render("n0", true);
  EXPECT_NE(text.find("                group \"level 8\""), std::string::npos);
  EXPECT_EQ(text.find("level 9"), std::string::npos);

  Tree wide;
  std::vector<std::string> children;
  for (int i = 0; i < 150; ++i) {
    children.push_back("b" + std::to_string(i));
    wide.add("b" + std::to_string(i), "button", "b" + std::to_string(i), {}, i);
  }
  wide.add("root", "generic", "", children);
  AxRenderState state;
  std::string lines = wide.render("root", true, &state);
  EXPECT_EQ(state.line_count, 100U);
  EXPECT_EQ(state.next_ref, 100U);
  EXPECT_NE(lines.find("[e100] button \"b99\""), std::string::npos);
  EXPECT_EQ(lines.find("b100"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::browser
