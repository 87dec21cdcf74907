#include "llm/tool_transport_strip.h"

#include "support/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "llm/dsml_words.h"
#include "llm/markup_scan.h"

namespace quorvex::llm {
namespace {

constexpr std::string_view kDsmlWord = "dsml";
constexpr std::array<std::string_view, 6> kToolCallMarkers = {
    "<tool_call", "</tool_call", "<arg_key", "</arg_key", "<arg_value", "</arg_value"};
constexpr std::array<std::string_view, 3> kToolCallTagWords = {"tool_call", "arg_key", "arg_value"};
constexpr std::size_t kDsmlWindowChars = 48;
constexpr std::size_t npos = std::string_view::npos;

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != npos;
}

// A text being cut down, with its lower-cased twin kept in step.
struct EditedText {
  std::string text;
  std::string lower;

  explicit EditedText(std::string from) : text(std::move(from)), lower(ascii_lower(text)) {}
  MarkupView view() const { return {text, lower}; }
  void erase(std::size_t start, std::size_t end) {
    text.erase(start, end - start);
    lower.erase(start, end - start);
  }
  void cut(std::size_t pos) {
    text.resize(pos);
    lower.resize(pos);
  }
};

// Removes complete pairs of the given DSML words, trying the words in order and starting again with
// the first after every removal, until no word has a complete pair.
//
// Instead of searching again from the start after a removal, each search resumes where it can be
// shown to give the same answer: every '<' left just before a removed range reaches, through its
// tag, into the removed opener, so it held a '/' (else it would have been the first opener) and
// can never become an opener. Only a pending closer search (an opener that found no closer) has to
// look at those tags again.
//
// `waiting`, when given, gets bit `first_bit + w` for each word w whose closer search found none at
// some step: a closer appended later can pair only in a search like that.
bool remove_dsml_pairs(EditedText& edited, const std::string_view* words, std::size_t word_count,
                       unsigned* waiting = nullptr, unsigned first_bit = 0) {
  struct WordState {
    std::size_t open_hint = 0;  // no opener of the word starts before this position
    bool pending = false;       // the last opener found had no closer...
    TextRange opener;
    std::size_t close_hint = 0;  // ...in [opener.end, close_hint)
  };
  std::array<WordState, 2> states{};
  bool changed = false;
  for (;;) {
    bool removed = false;
    for (std::size_t w = 0; w < word_count && !removed; ++w) {
      WordState& state = states[w];
      const auto open = find_dsml_tag_in(edited.view(), words[w], false, state.open_hint);
      if (!open) {
        state.open_hint = edited.text.size();
        state.pending = false;
        continue;
      }
      state.open_hint = open->start;
      std::size_t close_from = open->end;
      if (state.pending && state.opener == *open) close_from = std::max(close_from, state.close_hint);
      const auto close = find_dsml_tag_in(edited.view(), words[w], true, close_from);
      if (!close) {
        if (waiting != nullptr) *waiting |= 1u << (first_bit + w);
        state.pending = true;
        state.opener = *open;
        state.close_hint = edited.text.size();
        continue;
      }
      state.pending = false;
      const std::size_t p = open->start;
      const std::size_t s = close->end;
      const std::size_t removed_length = s - p;
      std::size_t segment_start = 0;  // the tags of '<' from here to p reach into the removed range
      if (p > 0) {
        const std::size_t gt = edited.lower.rfind('>', p - 1);
        segment_start = gt == npos ? 0 : gt + 1;
      }
      edited.erase(p, s);
      for (std::size_t other = 0; other < word_count; ++other) {
        WordState& o = states[other];
        o.open_hint = o.open_hint >= s ? o.open_hint - removed_length : std::min(o.open_hint, p);
        if (!o.pending) continue;
        if (o.opener.start >= s) {
          o.opener.start -= removed_length;
          o.opener.end -= removed_length;
          o.close_hint -= removed_length;
        } else if (o.opener.end <= segment_start) {
          o.close_hint = std::min(o.close_hint, segment_start);
        } else {
          o.pending = false;
        }
      }
      removed = true;
      changed = true;
    }
    if (!removed) return changed;
  }
}

// Removes the complete DSML pairs of one word, first pair first, in one pass. Every '<' left just
// before a removed pair reaches, through its tag, into the removed opener and so holds a '/': it can
// never become an opener, so the next opener is always found in the unread rest.
// `waiting`, when given, gets `bit` when the pass stops at an opener without a closer.
bool remove_dsml_pairs_of(EditedText& edited, std::string_view word, unsigned* waiting = nullptr, unsigned bit = 0) {
  const MarkupView view = edited.view();
  std::string kept;
  std::string kept_lower;
  std::size_t read = 0;
  bool changed = false;
  for (;;) {
    const auto open = find_dsml_tag_in(view, word, false, read);
    if (!open) break;
    const auto close = find_dsml_tag_in(view, word, true, open->end);
    if (!close) {
      if (waiting != nullptr) *waiting |= bit;
      break;
    }
    kept.append(view.text.substr(read, open->start - read));
    kept_lower.append(view.lower.substr(read, open->start - read));
    read = close->end;
    changed = true;
  }
  if (!changed) return false;
  kept.append(view.text.substr(read));
  kept_lower.append(view.lower.substr(read));
  edited.text = std::move(kept);
  edited.lower = std::move(kept_lower);
  return true;
}

// The wrapper stage: "tool_calls" pairs first, then "function_calls" pairs, starting again with
// "tool_calls" after every removal. Once no "tool_calls" opener is left none can appear again, so
// both words go in one pass each; an unclosed "tool_calls" opener needs the general loop.
//
// `settled`, when given, tells whether the result holds no wrapper opener and was reached by the one
// pass per word exactly as the general loop would reach it: then no closer added after the text can
// pair with anything in it. `waiting`, when given, gets bit 0 ("tool_calls") or 1 ("function_calls")
// for a word whose closer search found none at some step.
bool remove_dsml_wrappers(EditedText& edited, bool* settled = nullptr, unsigned* waiting = nullptr) {
  static constexpr std::array<std::string_view, 2> kWrapperWords = {"tool_calls", "function_calls"};
  bool changed = remove_dsml_pairs_of(edited, kWrapperWords[0], waiting, 1u << 0);
  if (!find_dsml_tag_in(edited.view(), kWrapperWords[0], false)) {
    std::optional<EditedText> looped;
    if (settled != nullptr) looped = edited;
    const bool function_calls_removed = remove_dsml_pairs_of(edited, kWrapperWords[1], waiting, 1u << 1);
    if (settled != nullptr) {
      *settled = !find_dsml_tag_in(edited.view(), kWrapperWords[0], false) &&
                 !find_dsml_tag_in(edited.view(), kWrapperWords[1], false);
      if (*settled && function_calls_removed) {
        // An opening whose closer the loop looked for in vain, later removed with a pair around it, would
        // pair with a closer appended to the text: not settled.
        unsigned looped_waiting = 0;
        remove_dsml_pairs(*looped, kWrapperWords.data(), kWrapperWords.size(), &looped_waiting, 0);
        *settled = looped_waiting == 0 && looped->text == edited.text;
      }
    }
    return function_calls_removed || changed;
  }
  if (settled != nullptr) *settled = false;
  return remove_dsml_pairs(edited, kWrapperWords.data(), kWrapperWords.size(), waiting, 0) || changed;
}

// Removes every block of a tool-call tag word, first block first, until none is left; done in one
// pass: the kept text grows in `kept`, and the only opening that can appear before the next block
// is one joined across the seam between the kept text and the unread rest.
bool remove_tag_blocks(EditedText& edited, std::string_view word) {
  const std::string opening = "<" + std::string(word);
  const std::string closing = "</" + std::string(word);
  const std::string_view text = edited.text;
  const std::string_view lower = edited.lower;
  std::string kept;
  std::string kept_lower;
  std::size_t read = 0;
  bool changed = false;
  for (;;) {
    std::size_t seam_start = npos;  // an opening that starts in the kept text
    if (changed && !kept_lower.empty()) {
      const std::size_t back = std::min(kept_lower.size(), opening.size() - 1);
      const std::string seam = kept_lower.substr(kept_lower.size() - back) + std::string(lower.substr(read, opening.size() - 1));
      const std::size_t at = seam.find(opening);
      if (at != npos && at < back) seam_start = kept_lower.size() - back + at;
    }
    std::size_t start = read;
    if (seam_start == npos) {
      start = lower.find(opening, read);
      if (start == npos) break;
    }
    const std::size_t open_end = lower.find('>', start);
    if (open_end == npos) break;
    const std::size_t close = lower.find(closing, open_end + 1);
    if (close == npos) break;
    const std::size_t close_end = lower.find('>', close);
    if (close_end == npos) break;
    if (seam_start != npos) {
      kept.resize(seam_start);
      kept_lower.resize(seam_start);
    } else {
      kept.append(text.substr(read, start - read));
      kept_lower.append(lower.substr(read, start - read));
    }
    read = close_end + 1;
    changed = true;
  }
  if (!changed) return false;
  kept.append(text.substr(read));
  kept_lower.append(lower.substr(read));
  edited.text = std::move(kept);
  edited.lower = std::move(kept_lower);
  return true;
}

// The text is cut at a trailing '<' without '>' when what follows it starts a DSML tag.
bool is_partial_dsml_opener(std::string_view tail) {
  const std::string squeezed = ascii_lower(strip_whitespace(tail));
  const std::string_view rest = std::string_view(squeezed).substr(1);
  return rest.starts_with(kFullwidthVerticalLine) || rest.starts_with("|") || contains(squeezed, kDsmlWord);
}

std::optional<std::size_t> find_tool_call_marker_in(std::string_view lower) {
  std::optional<std::size_t> earliest;
  for (const std::string_view marker : kToolCallMarkers) {
    const std::size_t at = lower.find(marker);
    if (at != npos && (!earliest || at < *earliest)) earliest = at;
  }
  return earliest;
}

}  // namespace

std::size_t utf8_char_at(std::string_view text, std::size_t pos, char32_t& out) {
  const std::size_t length = decode_utf8_at(text, pos, out);
  if (length != 0) return length;
  out = 0xFFFD;
  return 1;
}

std::string strip_nul_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\0') out.push_back(c);
  }
  return out;
}

std::string strip_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t length = utf8_char_at(text, pos, c);
    if (!is_white_space(c)) out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::optional<TextRange> find_dsml_tag_in(const MarkupView& view, std::string_view keyword_lower,
                                          bool closing, std::size_t from) {
  const bool wants_name = !closing && keyword_lower == "invoke";
  std::size_t cursor = from;
  while (cursor < view.size()) {
    const std::size_t first_lt = view.lower.find('<', cursor);
    if (first_lt == npos) return std::nullopt;
    const std::size_t gt = view.lower.find('>', first_lt);
    if (gt == npos) return std::nullopt;
    // Every '<' up to `gt` shares that '>', so their tags are the suffixes of one span: a tag
    // holds a word exactly when the word's last occurrence in the span starts inside the tag.
    const std::string_view span = view.lower.substr(first_lt, gt + 1 - first_lt);
    const std::size_t last_dsml = span.rfind(kDsmlWord);
    const std::size_t last_word = span.rfind(keyword_lower);
    const std::size_t last_slash = span.rfind('/');
    const std::size_t last_name =
        wants_name ? view.text.substr(first_lt, gt + 1 - first_lt).rfind("name=") : npos;
    const auto holds = [](std::size_t last, std::size_t offset) { return last != npos && last >= offset; };
    for (std::size_t lt = first_lt; lt < gt; lt = view.lower.find('<', lt + 1)) {
      const std::size_t offset = lt - first_lt;
      const bool qualifies = holds(last_dsml, offset) && holds(last_word, offset) &&
                             holds(last_slash, offset) == closing;
      if (!qualifies) continue;
      if (wants_name && !holds(last_name, offset)) break;  // an invoke tag without a name: passed over

      return TextRange{lt, gt + 1};
    }
    cursor = gt + 1;
  }
  return std::nullopt;
}

std::optional<TextRange> find_dsml_tag(std::string_view text, std::string_view keyword, bool closing) {
  const std::string lower = ascii_lower(text);
  const std::string keyword_lower = ascii_lower(keyword);
  return find_dsml_tag_in(MarkupView{text, lower}, keyword_lower, closing);
}

DsmlWindow read_dsml_window(std::string_view text, std::size_t pos) {
  // A character is at most 4 bytes (a byte that starts none counts as one character).
  std::array<char, kDsmlWindowChars * 4> bytes;
  std::size_t kept = 0;
  DsmlWindow window;
  window.last_start = pos;
  for (; window.chars < kDsmlWindowChars && pos < text.size(); ++window.chars) {
    window.last_start = pos;
    char32_t c = 0;
    const std::size_t length = utf8_char_at(text, pos, c);
    if (!is_white_space(c)) {
      for (std::size_t i = 0; i < length; ++i) {
        const char byte = text[pos + i];
        bytes[kept++] = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
      }
    }
    pos += length;
  }
  const std::string_view lower(bytes.data(), kept);
  if (!contains(lower, kDsmlWord)) return window;
  for (const std::string_view keyword : kDsmlKeywords) {
    if (contains(lower, keyword)) window.qualifies = true;
  }
  return window;
}

std::optional<std::size_t> find_dsml_markup_start(std::string_view text) {
  for (std::size_t lt = text.find('<'); lt != npos; lt = text.find('<', lt + 1)) {
    if (read_dsml_window(text, lt).qualifies) return lt;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_tool_call_marker(std::string_view text) {
  return find_tool_call_marker_in(ascii_lower(text));
}

std::optional<TextRange> find_tag_block_in(std::string_view lower, std::string_view word_lower,
                                           std::size_t from) {
  const std::string opening = "<" + std::string(word_lower);
  const std::string closing = "</" + std::string(word_lower);
  const std::size_t start = lower.find(opening, from);
  if (start == npos) return std::nullopt;
  const std::size_t open_end = lower.find('>', start);
  if (open_end == npos) return std::nullopt;
  const std::size_t close = lower.find(closing, open_end + 1);
  if (close == npos) return std::nullopt;
  const std::size_t close_end = lower.find('>', close);
  if (close_end == npos) return std::nullopt;
  return TextRange{start, close_end + 1};
}

std::optional<TextRange> find_tag_block(std::string_view text, std::string_view word) {
  return find_tag_block_in(ascii_lower(text), ascii_lower(word));
}

std::vector<TextRange> find_all_tag_blocks(std::string_view text, std::string_view word) {
  const std::string lower = ascii_lower(text);
  const std::string word_lower = ascii_lower(word);
  std::vector<TextRange> blocks;
  std::size_t from = 0;
  while (const auto block = find_tag_block_in(lower, word_lower, from)) {
    blocks.push_back(*block);
    from = block->end;
  }
  return blocks;
}

void tidy_continue(std::string_view text, TidyState& state, std::string& out) {
  const std::size_t start = out.size();
  const auto note_drop = [&] {
    if (state.first_drop == std::string::npos) state.first_drop = state.written + (out.size() - start);
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (state.line_feeds == 0) {
        state.pending_blanks.push_back(c);
      } else {
        note_drop();
      }
    } else if (c == '\n') {
      if (!state.pending_blanks.empty()) note_drop();
      state.pending_blanks.clear();
      ++state.line_feeds;
      if (state.line_feeds <= 2) {
        out.push_back(c);
      } else {
        note_drop();
      }
    } else {
      out += state.pending_blanks;
      out.push_back(c);
      state.pending_blanks.clear();
      state.line_feeds = 0;
    }
  }
  state.written += out.size() - start;
}

std::string tidy_stripped_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  TidyState state;
  tidy_continue(text, state, out);
  return out;
}

std::string strip_dsml_markup(std::string_view text) {
  std::string clean = strip_nul_chars(text);
  if (clean.empty() || clean.find('<') == npos) return clean;
  EditedText edited(clean);
  bool changed = false;

  changed |= remove_dsml_wrappers(edited);
  changed |= remove_dsml_pairs_of(edited, "invoke");

  if (const auto start = find_dsml_markup_start(edited.text)) {
    edited.cut(*start);
    changed = true;
  }
  const std::size_t last_lt = edited.text.rfind('<');
  if (last_lt != npos && edited.text.find('>', last_lt) == npos &&
      is_partial_dsml_opener(std::string_view(edited.text).substr(last_lt))) {
    edited.cut(last_lt);
    changed = true;
  }
  if (!changed) return clean;
  return tidy_stripped_whitespace(edited.text);
}

std::string strip_tool_transport_markup(std::string_view text) {
  std::string dsml_free = strip_nul_chars(strip_dsml_markup(text));
  if (dsml_free.empty() || dsml_free.find('<') == npos) return dsml_free;
  EditedText edited(std::move(dsml_free));
  bool changed = false;
  for (const std::string_view word : kToolCallTagWords) changed |= remove_tag_blocks(edited, word);
  if (const auto marker = find_tool_call_marker_in(edited.lower)) {
    edited.cut(*marker);
    return tidy_stripped_whitespace(edited.text);
  }
  if (!changed) return std::move(edited.text);
  return tidy_stripped_whitespace(edited.text);
}

DsmlStage run_dsml_stage(std::string_view nul_free_text) {
  DsmlStage stage;
  if (nul_free_text.empty() || nul_free_text.find('<') == npos) {
    stage.text.assign(nul_free_text);
    return stage;
  }
  EditedText edited{std::string(nul_free_text)};
  stage.pairs_removed = remove_dsml_wrappers(edited, &stage.settled, &stage.waiting_words);
  stage.pairs_removed = remove_dsml_pairs_of(edited, "invoke", &stage.waiting_words, 1u << 2) || stage.pairs_removed;
  if (stage.settled) {
    for (const std::string_view word : {"tool_calls", "function_calls", "invoke"}) {
      if (find_dsml_tag_in(edited.view(), word, false)) stage.settled = false;
    }
  }
  stage.markup_start = find_dsml_markup_start(edited.text);
  const std::string_view kept = std::string_view(edited.text).substr(0, stage.markup_start.value_or(npos));
  const std::size_t last_lt = kept.rfind('<');
  if (last_lt != npos && kept.find('>', last_lt) == npos && is_partial_dsml_opener(kept.substr(last_lt))) {
    stage.partial_opener = last_lt;
  }
  stage.text = std::move(edited.text);
  return stage;
}

ToolCallStage run_tool_call_stage(std::string_view text) {
  ToolCallStage stage;
  if (text.empty() || text.find('<') == npos) {
    stage.text.assign(text);
    return stage;
  }
  EditedText edited{std::string(text)};
  stage.settled = true;
  for (std::size_t w = 0; w < kToolCallTagWords.size(); ++w) {
    const std::string_view word = kToolCallTagWords[w];
    stage.blocks_removed = remove_tag_blocks(edited, word) || stage.blocks_removed;
    if (edited.lower.find("<" + std::string(word)) != npos) {
      stage.settled = false;
      stage.unclosed_words |= 1u << w;
    }
  }
  stage.marker = find_tool_call_marker_in(edited.lower);
  stage.text = std::move(edited.text);
  return stage;
}

}  // namespace quorvex::llm
