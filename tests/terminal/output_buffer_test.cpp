#include "terminal/output_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/text.h"
#include "terminal/utf8_stream_decoder.h"

namespace quorvex::terminal {
namespace {

TEST(OutputBufferTest, KeepsEverythingWhileWithinItsBounds) {
  OutputBuffer buffer(OutputLimits{8, 16});
  buffer.append("hello ");
  buffer.append("world");
  EXPECT_EQ(buffer.text(), "hello world");
  EXPECT_EQ(buffer.dropped(), 0u);
  EXPECT_EQ(buffer.received(), 11u);
  EXPECT_EQ(buffer.text_since(6), "world");
  EXPECT_EQ(buffer.text_since(11), "");
}

TEST(OutputBufferTest, KeepsHeadAndTailWithAMarkerOfWhatWasDropped) {
  OutputBuffer buffer(OutputLimits{4, 6});
  for (char c = 'a'; c <= 'z'; ++c) buffer.append(std::string(1, c));
  EXPECT_EQ(buffer.received(), 26u);
  EXPECT_EQ(buffer.dropped(), 16u);
  EXPECT_EQ(buffer.text(), "abcd" + dropped_output_marker(16) + "uvwxyz");
  // A reader whose place lies in the dropped part gets the marker of what it missed, then the tail.
  EXPECT_EQ(buffer.text_since(2), "cd" + dropped_output_marker(16) + "uvwxyz");
  EXPECT_EQ(buffer.text_since(10), dropped_output_marker(10) + "uvwxyz");
  EXPECT_EQ(buffer.text_since(23), "xyz");
}

TEST(OutputBufferTest, CutsFallBetweenCharacters) {
  OutputBuffer buffer(OutputLimits{4, 5});
  // "é" is two bytes, "✓" three: the head takes "ab" + "é" (4 bytes); the tail keeps whole characters.
  buffer.append(
      "ab\xC3\xA9\xE2\x9C\x93"
      "cd\xE2\x9C\x93\xE2\x9C\x93");
  const std::string text = buffer.text();
  EXPECT_TRUE(is_valid_utf8(text)) << text;
  EXPECT_TRUE(text.starts_with("ab\xC3\xA9")) << text;
  EXPECT_TRUE(text.ends_with("\xE2\x9C\x93")) << text;
  EXPECT_EQ(buffer.received(), 4u + 3 + 2 + 6);
}

TEST(OutputBufferTest, MemoryStaysBoundedUnderEndlessOutput) {
  OutputLimits limits{1024, 4096};
  OutputBuffer buffer(limits);
  const std::string line(100, 'x');
  std::size_t most_held = 0;
  for (int i = 0; i < 200000; ++i) {
    buffer.append(line);
    most_held = std::max(most_held, buffer.held_bytes());
  }
  EXPECT_EQ(buffer.received(), 200000u * 100);
  EXPECT_LE(most_held, 4 * (limits.head_bytes + limits.tail_bytes));
  EXPECT_EQ(buffer.text().size(), 1024 + dropped_output_marker(buffer.dropped()).size() + 4096);
}

TEST(Utf8StreamDecoderTest, CharactersSplitAcrossReadsArriveWhole) {
  const std::string text = "a\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 z";
  // Every way of cutting the bytes into two reads, and one byte per read, gives the text back unchanged.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8StreamDecoder decoder;
    std::string out = decoder.decode(text.substr(0, cut));
    out += decoder.decode(text.substr(cut));
    out += decoder.finish();
    EXPECT_EQ(out, text) << "cut at " << cut;
    Utf8StreamDecoder viewing;
    std::string viewed(viewing.decode_view(text.substr(0, cut)));
    viewed += viewing.decode_view(text.substr(cut));
    viewed += viewing.finish();
    EXPECT_EQ(viewed, text) << "cut at " << cut;
  }
  // A piece of whole characters comes back as a view of the very bytes read.
  Utf8StreamDecoder whole;
  const std::string_view seen = whole.decode_view(text);
  EXPECT_EQ(seen.data(), text.data());
  EXPECT_EQ(seen.size(), text.size());
  Utf8StreamDecoder bytewise;
  std::string out;
  for (const char c : text) out += bytewise.decode(std::string_view(&c, 1));
  EXPECT_EQ(out + bytewise.finish(), text);
}

TEST(Utf8StreamDecoderTest, IllFormedBytesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"stray continuation byte", {"a\x80z"}, "a" + r + "z"},
      {"invalid lead byte", {"a\xFFz"}, "a" + r + "z"},
      {"cut character followed by ASCII", {"a\xE2\x9C", "z"}, "a" + r + "z"},
      {"cut character at the end of the stream", {"a\xE2\x9C"}, "a" + r},
      {"surrogate encoding", {"\xED\xA0\x80"}, r + r + r},
      {"overlong encoding", {"\xC0\xAF"}, r + r},
  };
  for (const Case& c : cases) {
    Utf8StreamDecoder decoder;
    std::string out;
    for (const auto& read : c.reads) out += decoder.decode(read);
    out += decoder.finish();
    EXPECT_EQ(out, c.expected) << c.name;
    Utf8StreamDecoder viewing;
    std::string viewed;
    for (const auto& read : c.reads) viewed += viewing.decode_view(read);
    viewed += viewing.finish();
    EXPECT_EQ(viewed, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::terminal
