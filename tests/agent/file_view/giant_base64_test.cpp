// The base64-elided view of a file body and the mapping of quoted view text back onto the file.

#include "agent/file_view/giant_base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::tools::wire {
namespace {

using Span = std::pair<std::size_t, std::size_t>;
using Offsets = std::vector<std::size_t>;

// A base64 run of n characters (a multiple-of-4 run ends in "=" padding, as real payloads do).
std::string base64_run(std::size_t n, char fill = 'A') {
  std::string run;
  for (std::size_t i = 0; i < n; ++i) run += static_cast<char>(fill + (i % 26));
  return run;
}

// Each view byte must come from the source byte it shows, unless it belongs to a marker or an inserted
// line break; this checks the plain bytes.
void expect_offsets_point_at_source(const ElidedView& view, const std::string& source) {
  ASSERT_EQ(view.offsets.size(), view.text.size() + 1);
  EXPECT_EQ(view.offsets.back(), source.size());
  for (std::size_t i = 0; i < view.text.size(); ++i) {
    ASSERT_LE(view.offsets[i], source.size());
    if (view.text[i] == '\n') continue;
    const bool in_marker = [&] {
      for (std::size_t k = 0; k < kGiantBase64Marker.size() && k <= i; ++k) {
        if (view.text.compare(i - k, kGiantBase64Marker.size(), kGiantBase64Marker) == 0) return true;
      }
      return false;
    }();
    if (in_marker) continue;
    EXPECT_EQ(view.text[i], source[view.offsets[i]]) << "view byte " << i;
  }
}

TEST(GiantBase64, DataUriRuns) {
  struct Case {
    std::string name;
    std::string source;
    std::string view;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
  };
  const std::string prefix = "url(data:image/png;base64,";
  const std::string upper = "url(data:image/png;BASE64,";
  const Case cases[] = {
      {"255 kept", prefix + base64_run(255) + ")", prefix + base64_run(255) + ")", {}},
      {"256 elided", prefix + base64_run(256) + ")", prefix + "[giant base64])", {{26, 282}}},
      {"upper-case prefix", upper + base64_run(300) + ")", upper + "[giant base64])", {{26, 326}}},
      {"empty run", "a;base64,)", "a;base64,)", {}},
      {"prefix at the end", "x;base64,", "x;base64,", {}},
  };
  for (const Case& c : cases) {
    const ElidedView view = elide_giant_base64(c.source);
    EXPECT_EQ(view.text, c.view) << c.name;
    EXPECT_EQ(view.spans, c.spans) << c.name;
    expect_offsets_point_at_source(view, c.source);
    if (!c.spans.empty()) {
      const std::size_t marker_at = view.text.find(kGiantBase64Marker);
      for (std::size_t k = 0; k < kGiantBase64Marker.size(); ++k) {
        EXPECT_EQ(view.offsets[marker_at + k], c.spans.front().first) << c.name;
      }
    }
  }
}

TEST(GiantBase64, WholeBase64Lines) {
  struct Case {
    std::string name;
    std::string line;
    bool elided;
  };
  const Case cases[] = {
      {"260, a multiple of 4", base64_run(260), true},
      {"258, not a multiple of 4", base64_run(258), false},
      {"252, too short", base64_run(252), false},
      {"256 with blanks around", "  " + base64_run(256) + "\t", true},
      {"url-safe alphabet", base64_run(252) + "-_==", true},
      {"a space inside", base64_run(128) + " " + base64_run(131), false},
  };
  for (const Case& c : cases) {
    const std::string source = "before\n" + c.line + "\nafter\n";
    const ElidedView view = elide_giant_base64(source);
    if (c.elided) {
      EXPECT_EQ(view.text, "before\n[giant base64]\nafter\n") << c.name;
      ASSERT_EQ(view.spans.size(), 1u) << c.name;
      EXPECT_EQ(view.spans[0], Span(7, 7 + c.line.size())) << c.name;
    } else {
      EXPECT_EQ(view.text, source) << c.name;
      EXPECT_TRUE(view.spans.empty()) << c.name;
    }
    expect_offsets_point_at_source(view, source);
  }
}

TEST(GiantBase64, LongLinesAndLineEnds) {
  const std::string long_line(2500, '#');
  const ElidedView cut = elide_giant_base64("a\n" + long_line + "\nb");
  EXPECT_EQ(cut.text, "a\n" + std::string(2000, '#') + "\nb");
  EXPECT_TRUE(cut.spans.empty());
  EXPECT_EQ(cut.offsets[2 + 2000], 2u + 2500u);  // the line break after the cut line points at its end

  // Characters, not bytes, count toward the cut.
  std::string wide;
  for (int i = 0; i < 2100; ++i) wide += "\u00e9";
  const ElidedView wide_view = elide_giant_base64(wide);
  EXPECT_EQ(wide_view.text.size(), 4000u);

  const std::string crlf = "one\r\ntwo\r\n\r\nthree";
  const ElidedView view = elide_giant_base64(crlf);
  EXPECT_EQ(view.text, "one\ntwo\n\nthree");
  EXPECT_EQ(view.offsets.expanded(), (Offsets{0, 1, 2, 3, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17}));

  EXPECT_EQ(elide_giant_base64("a\rb").text, "a\rb");
  EXPECT_EQ(elide_giant_base64("a\r\r\nb").text, "a\nb");  // each line pass takes one "\r" before a "\n"
  EXPECT_EQ(elide_giant_base64("a\r\r\nb").offsets.expanded(), (Offsets{0, 1, 4, 5}));
  EXPECT_EQ(elide_giant_base64("").text, "");
  EXPECT_EQ(elide_giant_base64("").offsets.expanded(), Offsets{0});
  const std::string plain = "const a = 1;\n\u00e9t\u00e9\n";
  EXPECT_EQ(elide_giant_base64(plain).text, plain);
}

TEST(GiantBase64, DataUriAndLineSpansInRecordedOrder) {
  const std::string line = base64_run(264);
  const std::string source = line + "\nsrc=\"data:font/woff2;base64," + base64_run(300) + "\"\n";
  const ElidedView view = elide_giant_base64(source);
  EXPECT_EQ(view.text, "[giant base64]\nsrc=\"data:font/woff2;base64,[giant base64]\"\n");
  ASSERT_EQ(view.spans.size(), 2u);
  EXPECT_EQ(view.spans[0].first, line.size() + 1 + 28);  // the data-URI run first
  EXPECT_EQ(view.spans[1], Span(0, 264));
}

TEST(GiantBase64, LocatesQuotedMarkersInTheFile) {
  const std::string payload = base64_run(300);
  const std::string file = "a {\n  background: url(data:image/png;base64," + payload + ");\n}\n";
  const std::string quoted = "url(data:image/png;base64,[giant base64]);";

  EXPECT_FALSE(locate_giant_base64_spans(file, "url(data:", "x").has_value());

  auto kept =
      locate_giant_base64_spans(file, quoted, "url(data:image/png;base64,[giant base64]); color: red;");
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(kept->ok());
  ASSERT_EQ((*kept)->size(), 1u);
  const GiantBase64Replacement& r = (**kept)[0];
  EXPECT_EQ(file.substr(r.start, r.end - r.start), "url(data:image/png;base64," + payload + ");");
  EXPECT_EQ(r.text, "url(data:image/png;base64," + payload + "); color: red;");

  auto plain = locate_giant_base64_spans(file, quoted, "none;");
  ASSERT_TRUE(plain.has_value() && plain->ok());
  EXPECT_EQ((**plain)[0].text, "none;");

  auto surplus = locate_giant_base64_spans(file, quoted, "[giant base64][giant base64]");
  ASSERT_TRUE(surplus.has_value());
  ASSERT_FALSE(surplus->ok());
  EXPECT_EQ(surplus->error(), "replacement_text has more [giant base64] markers than the matched span.");

  auto missing = locate_giant_base64_spans(file, "nowhere [giant base64]", "x");
  ASSERT_TRUE(missing.has_value() && missing->ok());
  EXPECT_TRUE((*missing)->empty());
}

TEST(GiantBase64, TwoOccurrencesGiveTwoReplacements) {
  const std::string file = "x;base64," + base64_run(256) + "\nx;base64," + base64_run(260, 'a') + "\n";
  auto located = locate_giant_base64_spans(file, "x;base64,[giant base64]", "y;base64,[giant base64]");
  ASSERT_TRUE(located.has_value() && located->ok());
  ASSERT_EQ((*located)->size(), 2u);
  EXPECT_EQ((**located)[0].start, 0u);
  EXPECT_EQ((**located)[0].end, 9u + 256u);
  EXPECT_EQ((**located)[0].text, "y;base64," + base64_run(256));
  EXPECT_EQ((**located)[1].start, 9u + 256u + 1u);
  EXPECT_EQ((**located)[1].text, "y;base64," + base64_run(260, 'a'));
}

TEST(GiantBase64, QuotingTextBeyondALineCutFindsNothing) {
  std::string file(2000, 'x');
  file += "TAIL;base64,";
  file += base64_run(256);
  file += "\n";
  auto located = locate_giant_base64_spans(file, "TAIL;base64,[giant base64]", "z");
  ASSERT_TRUE(located.has_value() && located->ok());
  EXPECT_TRUE((*located)->empty());
}

}  // namespace
}  // namespace quorvex::tools::wire
