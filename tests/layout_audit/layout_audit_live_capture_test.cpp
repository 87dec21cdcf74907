// The capture script run in real headless chromium on fixture pages served from 127.0.0.1, and the
// snapshots it takes audited: each fixture carries layout faults of some receipt rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser/layout/layout_capture_script.h"
#include "layout_audit/layout_audit.h"
#include "layout_audit/snapshot_reader.h"
#include "headless_chromium_page.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::layout_audit {
namespace {

std::string fixture_text(const std::string& name) {
  std::ifstream in(std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/layout_audit/fixtures" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture served from 127.0.0.1, loaded in a page of 1280 x 800 CSS px, and the whole
// DevTools reply to evaluating the capture script there.
Result<Json> capture_in_chromium(const std::string& fixture) {
  quorvex::testing::LocalHttpServer server;
  const std::string page_text = fixture_text(fixture);
  server.route("GET", "/" + fixture, [&](const quorvex::testing::RecordedRequest&, quorvex::testing::HttpResponseWriter& out) {
    out.respond(200, page_text, "text/html; charset=utf-8");
  });
  test_nodes::HeadlessChromiumPage page;
  if (Status opened = page.open(1280, 800); !opened) return Err(opened);
  if (Status loaded = page.navigate(server.url("/" + fixture)); !loaded) return Err(loaded);
  Result<Json> reply = page.command(
      "Runtime.evaluate", {{"expression", std::string(browser::layout_capture_script())}, {"returnByValue", true}});
  if (!reply) return reply;
  if ((*reply)["result"].contains("exceptionDetails")) return Err("the script threw: " + (*reply)["result"].dump());
  return reply;
}

class LiveLayoutCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(test_nodes::HeadlessChromiumPage::kChromium)) GTEST_SKIP() << "chromium is not installed";
  }

  // The report of the fixture and its receipts as "kind rule detail" lines.
  void audit(const std::string& fixture) {
    Result<Json> reply = capture_in_chromium(fixture);
    ASSERT_TRUE(reply) << reply.error();
    // The audit takes the whole reply; the snapshot is its result's remote object's value.
    Result<LayoutAudit> audited = audit_layout_snapshot(*reply);
    snapshot_ = (*reply)["result"]["result"]["value"];
    ASSERT_TRUE(audited) << audited.error();
    report_ = render_layout_audit_text(*audited);
    receipts_.clear();
    for (const LayoutReceipt& r : audited->receipts) {
      receipts_.push_back(std::string(receipt_kind_text(r.kind)) + " " + r.rule + " " + r.detail);
    }
  }

  bool has(std::string_view kind_and_rule) const {
    for (const std::string& line : receipts_) {
      if (line.rfind(kind_and_rule, 0) == 0) return true;
    }
    return false;
  }

  std::string all() const {
    std::string text;
    for (const std::string& line : receipts_) text += line + "\n";
    return text + report_;
  }

  Json snapshot_;
  std::string report_;
  std::vector<std::string> receipts_;
};

TEST_F(LiveLayoutCapture, CollapsedAndUnreachableControls) {
  ASSERT_NO_FATAL_FAILURE(audit("controls.html"));
  for (const char* expected : {"break origin-collapse 3 actionables pinned near (0,0)",
                               "smell hit-overlap 3 overlapping actionable pairs",
                               "break horizontal-overflow document scrollWidth 1500 > clientWidth 1280",
                               "smell paint-without-name 8 small graphics have geometry but no accessible name",
                               "smell target-size 4 actionables smaller than 24px on the short side",
                               "break focus-killed 2/2 probed actionables show no focus ring",
                               "smell missing-name 1 actionables have empty accessible name",
                               "recipe numbered-sections 3 decorative numeric markers (01 / 02 / \u2026)"}) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << all();
  }
  const Json& viewport = snapshot_["viewport"];
  EXPECT_EQ(viewport["width"], 1280);
  EXPECT_EQ(viewport["title"], "Collapsed controls");
  EXPECT_EQ(viewport["bg"], "rgb(255, 255, 255)");
}

TEST_F(LiveLayoutCapture, TypeAndColourFaults) {
  ASSERT_NO_FATAL_FAILURE(audit("typography.html"));
  for (const char* expected : {"smell body-size prose at 13px (floor 16px)",
                               "smell adjacent-ratio heading 18px vs body 16px (ratio 1.12)",
                               "recipe tracked-eyebrow uppercase tracked label sits with an h1",
                               "smell mono-costume monospace on non-code controls",
                               "recipe gradient-text heading uses background-clip:text", "break contrast-fail",
                               "smell transparent-root body background is rgba(0, 0, 0, 0)",
                               "smell gray-on-chroma neutral gray text on a high-chroma surface"}) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << all();
  }
}

TEST_F(LiveLayoutCapture, CardsPanelsAndHeroButtons) {
  ASSERT_NO_FATAL_FAILURE(audit("cards.html"));
  for (const char* expected : {"smell nested-cards 4 bordered nodes sit inside another bordered node",
                               "smell hairline-plus-halo 4 large nodes combine a hairline border with a drop shadow",
                               "smell one-spacing-everywhere 7 sections share a single padding min 24px",
                               "recipe glass-stack 4 large nodes combine backdrop-filter, fill, and border",
                               "smell radius-as-container 1 content nodes use pill radii as containers",
                               "recipe icon-heading-copy-grid 4 equal-width siblings (~250px) each with heading+graphic",
                               "recipe identical-section 4 equal siblings share border/shadow treatment",
                               "recipe primary-ghost-pair hero region has exactly one filled button and one bordered ghost",
                               "structure column", "structure gutter"}) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << all();
  }
}

TEST_F(LiveLayoutCapture, ScrollContainersAndMotion) {
  ASSERT_NO_FATAL_FAILURE(audit("motion.html"));
  for (const char* expected :
       {"smell scrollbar-native pane native 300x120 overflow=auto scrollbar-width=auto scrollbar-color=auto",
        "pass scrollbar-themed pane themed 300x120 overflow=auto scrollbar-width=thin scrollbar-color=rgb(136, 136, 136) "
        "rgb(34, 34, 34)",
        "recipe cloned-entrance 4 elements share animation `fadeUp`",
        "smell motion-unreduced animations present with no prefers-reduced-motion rule in adopted sheets",
        "smell ragged-column column 1 x-std 11.3px \u2014 rows not aligned",
        "smell every-row-boxed 4/4 stacked controls have a 1px border, radius 6",
        "meta color-scheme scheme=dark body-bg=rgb(11, 16, 32) body-fg=rgb(229, 231, 235)"}) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << all();
  }
  EXPECT_EQ(receipts_.back().rfind("meta color-scheme", 0), 0u);
}

TEST_F(LiveLayoutCapture, ReducedMotionRuleAndTheNodeBound) {
  ASSERT_NO_FATAL_FAILURE(audit("calm.html"));
  EXPECT_FALSE(has("smell motion-unreduced")) << all();
  EXPECT_EQ(snapshot_["viewport"]["reducedMotionRule"], true);
  EXPECT_EQ(snapshot_["nodes"].size(), 360u);
  EXPECT_EQ(snapshot_["animNames"], Json::array({"spin"}));
  // The captured value reads the same from its JSON text.
  Result<LayoutSnapshot> from_text = parse_layout_snapshot(Json(snapshot_.dump()));
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(from_text->nodes.size(), 360u);
}

// The first node whose text is `text`, or null.
const Json* node_with_text(const Json& snapshot, std::string_view text) {
  for (const Json& node : snapshot["nodes"]) {
    if (node["text"] == text) return &node;
  }
  return nullptr;
}

TEST_F(LiveLayoutCapture, WhichElementsTheCaptureKeeps) {
  ASSERT_NO_FATAL_FAILURE(audit("selection.html"));
  const Json& s = snapshot_;
  for (const char* kept : {"Shown", "Raised", "Linked", "Unlinked", "Logo", "Short label", "Inside red"}) {
    EXPECT_NE(node_with_text(s, kept), nullptr) << kept << "\n" << s.dump(1);
  }
  for (const char* left_out : {"Gone", "Hidden", "x", "Above the page", "A label that is far too wide"}) {
    EXPECT_EQ(node_with_text(s, left_out), nullptr) << left_out;
  }
  std::size_t imgs = 0, paths = 0, circles = 0, sections = 0;
  for (const Json& node : s["nodes"]) {
    imgs += node["tag"] == "img";
    paths += node["tag"] == "path";
    circles += node["tag"] == "circle";
    sections += node["tag"] == "section";
    EXPECT_EQ(node.size(), node.contains("focusRing") ? 29u : 28u) << node.dump();
  }
  EXPECT_EQ(imgs, 1u);      // the image without alt text is left out
  EXPECT_EQ(paths, 1u);     // a small graphic without a label
  EXPECT_EQ(circles, 1u);   // a ring at least 140 px wide
  EXPECT_EQ(sections, 1u);  // the trio; the section over most of the viewport is left out
  const Json* raised = node_with_text(s, "Raised");
  ASSERT_NE(raised, nullptr);
  EXPECT_EQ((*raised)["z"], 5);
  EXPECT_EQ((*raised)["weight"], 700);
  EXPECT_EQ((*raised)["focusRing"], true);
  EXPECT_EQ((*node_with_text(s, "Shown"))["weight"], 400);
  EXPECT_EQ((*node_with_text(s, "Linked"))["focusRing"], true);
  EXPECT_FALSE(node_with_text(s, "Unlinked")->contains("focusRing"));  // no link target: not probed
  EXPECT_EQ((*node_with_text(s, "Inside red"))["paintedBg"], "rgb(255, 0, 0)");
  EXPECT_EQ((*node_with_text(s, "Short label"))["paintedBg"], "rgb(250, 250, 250)");
  const Json* long_text = nullptr;
  for (const Json& node : s["nodes"]) {
    if (node["tag"] == "p") long_text = &node;
  }
  ASSERT_NE(long_text, nullptr);
  EXPECT_EQ((*long_text)["text"].get<std::string>().size(), 90u);
  // Scroll containers: any size from 8 px, in view or not, overflowing or not; no clipping box.
  std::vector<std::string> scrollers;
  for (const Json& scroller : s["scrollers"]) scrollers.push_back(scroller["className"]);
  EXPECT_EQ(scrollers, (std::vector<std::string>{"pane", "far"}));
  EXPECT_EQ(s["scrollers"][0]["scrollH"], 200);
  // Sibling groups: three to eight children of nearly equal width under a page region.
  ASSERT_EQ(s["siblingGroups"].size(), 1u) << s["siblingGroups"].dump();
  const Json& trio = s["siblingGroups"][0];
  EXPECT_EQ(trio["parent"], "section");
  EXPECT_EQ(trio["count"], 3);
  EXPECT_EQ(trio["meanW"], 100);
  EXPECT_EQ(trio["inner"].size(), 3u);
  EXPECT_EQ(trio["y"], trio["inner"][0]["y"]);
  EXPECT_EQ(trio["inner"][0]["textLen"], 1);
  const Json& viewport = s["viewport"];
  EXPECT_EQ(viewport["height"], 800);
  EXPECT_EQ(viewport.size(), 14u);
  EXPECT_EQ(viewport["colorScheme"], "normal");
  EXPECT_EQ(viewport["reducedMotionRule"], false);
  EXPECT_EQ(s["animNames"], Json::array());
}

}  // namespace
}  // namespace quorvex::layout_audit
