#pragma once
// The tool-transport strip of a reply that grows piece by piece, as a stream delivers it: after
// every piece the visible text equals strip_tool_transport_markup of the whole reply so far, while
// each piece costs in proportion to its own size plus a bounded look-back.
//
// How: the reply is read as a decided head and an undecided tail. The head is text that nothing
// appended later can touch: its tags are closed, the 48-character windows of its '<' lie inside it,
// no DSML pair or tool-call block is left open in it and no cut falls in it. Its stripped form (raw
// and tidied) is kept and never read again. The tail is read with the strip's own steps
// (tool_transport_strip's stages) whenever a piece brings a '>' (a tag may close); a piece without
// '>' can close no tag, pair or block, so it is carried through that reading in step: new '<' open
// windows and become the trailing opener, markers are looked for across the seam, the tidy runs on.
// Only a window that starts to qualify sends it back to a full reading of the tail. A reading is
// skipped while the visible text is frozen at a tool-call marker that nothing in the tail can undo:
// the DSML stage of the last reading changed nothing and left no opener (so only a tag completed
// later can pair, and only one holding "dsml" and a pairing word), no such tag completed since, no window of
// a '<' started to qualify, and, while the tool-call stage left an opening unclosed, no closing tag
// of any tool-call word completed since the last reading. (A DSML opener cut at the trailing '<'
// falls at or after the marker, so it cannot move the visible text either.) A block ends only at a closing tag's '>', and
// the removal of one block can join the pieces of another's closing tag, so the first block to end
// after a reading ends at a closing tag that arrives whole with its '>', or at one the reading's
// stage text already holds after its last '>', complete or begun, whose '>' arrives.
// A freeze at a closing marker that no later text can undo at all (every tag before it closed,
// every window before it final, no DSML opener or unclosed tool-call opening anywhere) seals the
// stream: the visible text is final and later pieces are not even kept. So does a leftover-markup
// cut whose text up to a window's reach past it lies in a prefix the DSML stage has settled.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/markup_scan.h"

namespace quorvex::llm {

// The reply's trailing '<' that has no '>' after it, and the significant bytes after it (those of
// characters that are not white space, ASCII-lower-cased): what the partial-opener cut tests.
struct StripOpenerTail {
  std::size_t stage1_pos = 0;  // position of the '<' in the DSML stage's text
  std::size_t stage2_pos = 0;  // ... and in the tool-call stage's text
  std::size_t shown_before = 0;  // tidied output length up to the '<'
  std::size_t read_to = 0;     // stage-1 position up to which characters are final and read
  std::string first;           // the first up to 3 significant bytes
  std::string last;            // the last up to 4 significant bytes
  bool holds_dsml = false;
  void add_character(std::string_view bytes);
  bool cuts() const;
};
// A '<' of the tool-call stage's text not yet 11 bytes from its end: where a marker may start.
struct StripRecentOpen {
  std::size_t stage2_pos = 0;
  std::size_t shown_before = 0;
};

// The tag of the first '<' after the last '>' read, byte by byte: whether "dsml" and a word of the DSML
// tags that pair ("tool_calls", "function_calls", "invoke") came after that '<'. A word holds no '<'
// or '>', so both lie inside every tag that '<' starts and hold for its longest one: only a tag
// completed while both are seen can be a DSML tag of a pair. Every tag of a '<' in the span is a
// suffix of it, so a span without '/' holds no closing tag, and the words it holds are the only
// ones its tags can be of.
struct StripTagWatch {
  bool open = false;
  bool dsml = false;
  bool slash = false;
  bool lt_after_slash = false;  // a '<' came after the last '/': a tag without '/' may start there
  bool name = false;            // "name=" came after the '<' (an opening invoke tag needs it)
  unsigned words = 0;  // bit i: the i-th pairing word came after the '<'
  std::string recent;  // ends with the last up to 14 bytes after the '<', lower-cased
  // The span the last true read() completed: its pairing words, whether it held a '/', and the
  // words an opening tag of it may be of.
  unsigned completed_words = 0;
  unsigned completed_open_words = 0;
  bool completed_slash = false;
  void reset();
  // Reads the next byte, lower-cased; true when it is a '>' that completes a tag holding both.
  bool read(char lower);
  // After a true read(): whether a tag of the span may close a pair of a word in `open_words`.
  bool may_close(unsigned open_words) const { return completed_slash && (completed_words & open_words) != 0; }
};

class TransportStripStream {
 public:
  // Takes the bytes the reply grew by (NUL characters included; they are dropped) and returns how
  // many bytes at the start of the visible text are as they were before (the visible text of no
  // reply is empty). A piece may switch the visible text between the reply itself (nothing to strip)
  // and its tidied strip, and a reading of the tail may rewrite it, so the visible text does not
  // always grow by appending: a reader that shows it compares this with what it has shown.
  std::size_t append(std::string_view added);

  // The visible text is head() followed by tail().
  std::string_view head() const;
  std::string_view tail() const;

  // Bytes that full readings of the tail and commit checks have gone through so far: the cost of
  // the pieces beyond their own bytes.
  std::size_t reread_bytes() const { return reread_bytes_; }

 private:
  // The visible text before a piece: its form and the lengths of its parts.
  struct VisibleBefore {
    bool changed = false;
    std::size_t head = 0;
    std::size_t tail = 0;
    bool tidy_of_text = false;  // (when changed) the tidy of the reply cut somewhere: nothing removed
    std::size_t first_drop = 0;  // (then) bytes of it before the first one the tidy dropped
  };
  void grow(std::string_view added);
  std::size_t kept_length(const VisibleBefore& before) const;
  bool tidy_of_text() const;
  void scan_guards(std::string_view bytes);
  bool frozen_window_qualifies(std::string_view added);
  void read_tail();
  void read_opener(std::string_view text, std::size_t offset);
  void feed_stage2(std::string_view bytes);
  bool stream(std::string_view added);
  void trim_stage1_recent();
  bool try_commit();
  bool marker_in_cut() const;
  bool changed() const;
  bool seals(const DsmlStage& dsml, const ToolCallStage& tool_calls) const;
  bool cut_is_final(std::string_view rest, const DsmlStage& dsml);
  bool closes_only_a_later_invoke() const;
  std::size_t tail_shown_length() const;

  std::string text_;            // the reply without NUL characters
  std::size_t reread_bytes_ = 0;
  std::size_t committed_ = 0;   // text_ bytes in the decided head
  std::string committed_tidy_;  // the head stripped and tidied
  TidyState committed_state_;   // the tidy's state after the head
  bool committed_changed_ = false;  // the strip changed something in the head

  // The reading of the tail text_[committed_, ...).
  bool stale_ = true;              // no reading covers the tail
  bool pairs_removed_ = false;
  bool blocks_removed_ = false;
  bool markup_cut_ = false;        // the leftover-DSML cut falls in the tail: the visible text is fixed
  std::size_t stage1_length_ = 0;  // length of the DSML stage's text of the tail
  std::size_t stage1_limit_ = 0;   // windows of '<' from here on do not matter (the markup cut)
  std::string stage1_recent_;      // its last bytes...
  std::size_t stage1_recent_start_ = 0;  // ...from this position
  std::vector<std::size_t> open_windows_;  // '<' whose 48-character windows are not final yet
  // Under the markup cut a piece may bring '>': it changes nothing unless a tag it closes may pair.
  // The tag of the first '<' after the stage-1 text's last '>'.
  StripTagWatch cut_tag_;
  // Under the markup cut, the pairing words (bit i: the i-th) whose closer the last reading's DSML
  // stage looked for and did not find, and those of opening tags completed since: only a closing tag
  // of one of them can pair, and so change the visible text.
  unsigned cut_open_words_ = 0;
  unsigned cut_waiting_words_ = 0;  // the pairing words the last reading's DSML stage waited for
  bool cut_reach_closed_ = false;   // that reading's stage text had a '>' a window's reach past the cut
  std::optional<StripOpenerTail> opener_;
  bool partial_ = false;           // the trailing opener is cut
  std::size_t stage2_length_ = 0;  // length of the tool-call stage's text of the tail (uncut)
  std::string stage2_recent_;      // its last up to 10 bytes, lower-cased
  std::string stage2_scratch_;     // room for those bytes and a piece's, lower-cased
  std::vector<StripRecentOpen> recent_opens_;
  std::optional<std::size_t> marker_;  // the first tool-call marker in the stage-2 text
  std::size_t marker_shown_before_ = 0;
  std::string tail_tidy_;          // the tidied stage-2 text of the tail (after the head's tidy)
  std::string previous_tail_;      // while a piece is taken: tail_tidy_ as it was before its first reading
  bool previous_tail_kept_ = false;  // ... which the piece made
  TidyState tail_state_;
  bool frozen_at_marker_ = false;  // the last reading ended the visible text at a tool-call marker
  // Guards for skipping readings while frozen at a marker: what the tail holds, conservatively.
  bool dsml_quiet_ = false;           // the last reading's DSML stage removed nothing, cut nothing, left no opener
  bool dsml_tag_completed_ = false;   // a tag that may pair completed since the last reading
  StripTagWatch guard_tag_;           // the tail's tag after its last '>' (the text's: no pair was removed)
  unsigned guard_open_words_ = 0;     // pairing words of opening tags completed since the last reading
  std::vector<std::size_t> frozen_windows_;  // text_ positions of '<' whose windows are not final, while skipping
  bool openings_left_ = true;         // the tool-call stage left an opening unclosed: a block may still end
  bool closer_pending_ = false;       // a closing tag (or the start of one) waits for its '>'
  bool closer_completed_ = false;     // a closing tag completed since the last reading, openings left
  bool sealed_ = false;               // the visible text is final
  std::string guard_raw_;          // ends with the last up to 11 bytes, lower-cased
};

}  // namespace quorvex::llm
