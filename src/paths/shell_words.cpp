#include "paths/shell_words.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::paths {
namespace {

// The length of the character at `pos` (1 for an ill-formed byte).
std::size_t char_length(std::string_view text, std::size_t pos) {
  char32_t code_point = 0;
  const std::size_t length = decode_utf8_at(text, pos, code_point);
  return length == 0 ? 1 : length;
}

// The position of the ")" that closes a "$(" whose inside starts at `start`, or the end.
std::size_t closing_paren(std::string_view text, std::size_t start) {
  int depth = 1;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '\'') {
      i = std::min(text.find('\'', i + 1), text.size());
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return text.size();
}

std::size_t closing_backquote(std::string_view text, std::size_t start) {
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '`') {
      return i;
    }
  }
  return text.size();
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::vector<ShellToken> run() {
    while (pos_ < text_.size()) step();
    end_word();
    for (ShellToken& token : nested_) out_.push_back(std::move(token));
    return std::move(out_);
  }

 private:
  void add(std::string_view chars, bool literal) {
    word_.text.append(chars);
    word_.literal.insert(word_.literal.end(), chars.size(), literal);
    in_word_ = true;
  }

  void end_word() {
    if (in_word_) {
      word_.raw = std::string(text_.substr(word_start_, pos_ - word_start_));
      if (!out_.empty() && out_.back().kind == ShellTokenKind::Redirect &&
          (out_.back().op == "<<" || out_.back().op == "<<-")) {
        const bool quoted = std::any_of(word_.literal.begin(), word_.literal.end(), [](bool b) { return b; });
        here_documents_.push_back({word_.text, quoted, out_.back().op == "<<-"});
      }
      out_.push_back({ShellTokenKind::Word, std::move(word_), {}});
    }
    word_ = {};
    in_word_ = false;
  }

  void separator(std::string op) {
    end_word();
    out_.push_back({ShellTokenKind::Separator, {}, std::move(op)});
  }

  // The substitution's text is read as a command; the word keeps a marker.
  void substitution(std::string_view inner) {
    nested(inner);
    add("$()", false);
  }

  void nested(std::string_view inner) {
    nested_.push_back({ShellTokenKind::Separator, {}, "$("});
    for (ShellToken& token : Tokenizer(inner).run()) nested_.push_back(std::move(token));
    nested_.push_back({ShellTokenKind::Separator, {}, ")"});
  }

  bool dollar_substitution() {
    if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '(') return false;
    const std::size_t end = closing_paren(text_, pos_ + 2);
    substitution(text_.substr(pos_ + 2, end - (pos_ + 2)));
    pos_ = std::min(end + 1, text_.size());
    return true;
  }

  void backquote_substitution() {
    const std::size_t end = closing_backquote(text_, pos_ + 1);
    substitution(text_.substr(pos_ + 1, end - (pos_ + 1)));
    pos_ = std::min(end + 1, text_.size());
  }

  void double_quoted() {
    in_word_ = true;
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      const char c = text_[pos_];
      if (c == '\\' && pos_ + 1 < text_.size()) {
        const char next = text_[pos_ + 1];
        if (next == '\n') {
          pos_ += 2;
        } else if (next == '$' || next == '`' || next == '"' || next == '\\') {
          add(text_.substr(pos_ + 1, 1), true);
          pos_ += 2;
        } else {
          add("\\", true);
          ++pos_;
        }
      } else if (c == '$' && dollar_substitution()) {
      } else if (c == '`') {
        backquote_substitution();
      } else if (c == '$') {
        add("$", false);
        ++pos_;
      } else {
        const std::size_t length = char_length(text_, pos_);
        add(text_.substr(pos_, length), true);
        pos_ += length;
      }
    }
    ++pos_;  // the closing quote
  }

  // The bodies of the here-documents opened on the line just ended. A body is
  // data; only its command substitutions run, and only when the delimiter was
  // not quoted.
  void read_here_documents() {
    for (const HereDocument& document : here_documents_) {
      while (pos_ < text_.size()) {
        const std::size_t line_end = std::min(text_.find('\n', pos_), text_.size());
        std::string_view line = text_.substr(pos_, line_end - pos_);
        const std::size_t next = std::min(line_end + 1, text_.size());
        if (document.strip_tabs) {
          while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
        }
        if (line == document.delimiter) {
          pos_ = next;
          break;
        }
        if (!document.quoted) substitutions_in(line);
        pos_ = next;
      }
    }
    here_documents_.clear();
  }

  void substitutions_in(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line.compare(i, 2, "$(") == 0) {
        const std::size_t end = closing_paren(line, i + 2);
        nested(line.substr(i + 2, end - (i + 2)));
        i = end;
      } else if (line[i] == '`') {
        const std::size_t end = closing_backquote(line, i + 1);
        nested(line.substr(i + 1, end - (i + 1)));
        i = end;
      }
    }
  }

  void redirect() {
    // File-descriptor digits right before the operator belong to it.
    if (in_word_ && !word_.text.empty() &&
        std::all_of(word_.text.begin(), word_.text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::none_of(word_.literal.begin(), word_.literal.end(), [](bool b) { return b; })) {
      word_ = {};
      in_word_ = false;
    }
    end_word();
    static constexpr std::string_view kOps[] = {"&>>", "<<<", "<<-", "&>", ">>", ">|",
                                                ">&",  "<&",  "<>",  "<<", "<",  ">"};
    for (std::string_view op : kOps) {
      if (text_.substr(pos_, op.size()) == op) {
        pos_ += op.size();
        out_.push_back({ShellTokenKind::Redirect, {}, std::string(op)});
        return;
      }
    }
  }

  void step() {
    if (!in_word_) word_start_ = pos_;
    const char c = text_[pos_];
    std::size_t length = 1;
    if (c == '\n') {
      separator("\n");
      ++pos_;
      read_here_documents();
      return;
    }
    if (is_white_space_at(text_, pos_, length)) {
      end_word();
      pos_ += length;
      return;
    }
    switch (c) {
      case '\\':
        if (pos_ + 1 >= text_.size()) {
          add("\\", true);
          ++pos_;
        } else if (text_[pos_ + 1] == '\n') {
          pos_ += 2;
        } else {
          const std::size_t next = char_length(text_, pos_ + 1);
          add(text_.substr(pos_ + 1, next), true);
          pos_ += 1 + next;
        }
        return;
      case '\'': {
        const std::size_t end = std::min(text_.find('\'', pos_ + 1), text_.size());
        in_word_ = true;
        add(text_.substr(pos_ + 1, end - pos_ - 1), true);
        pos_ = std::min(end + 1, text_.size());
        return;
      }
      case '"':
        double_quoted();
        return;
      case '`':
        backquote_substitution();
        return;
      case '$':
        if (!dollar_substitution()) {
          add("$", false);
          ++pos_;
        }
        return;
      case '#':
        if (!in_word_) {
          pos_ = std::min(text_.find('\n', pos_), text_.size());
        } else {
          add("#", false);
          ++pos_;
        }
        return;
      case '<':
      case '>':
        // Process substitution: the parenthesised text is a command of its own.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '(') {
          separator(std::string(1, c));
          ++pos_;
          return;
        }
        redirect();
        return;
      case '&':
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '>') {
          redirect();
          return;
        }
        [[fallthrough]];
      case ';':
      case '|':
      case '(':
      case ')': {
        std::string op(1, c);
        if (pos_ + 1 < text_.size() && (c == '&' || c == '|' || c == ';') &&
            (text_[pos_ + 1] == c || (c == '|' && text_[pos_ + 1] == '&'))) {
          op += text_[pos_ + 1];
        }
        separator(op);
        pos_ += op.size();
        return;
      }
      default:
        length = char_length(text_, pos_);
        add(text_.substr(pos_, length), false);
        pos_ += length;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t word_start_ = 0;
  ShellWord word_;
  bool in_word_ = false;
  struct HereDocument {
    std::string delimiter;
    bool quoted = false;
    bool strip_tabs = false;
  };

  std::vector<ShellToken> out_;
  std::vector<ShellToken> nested_;
  std::vector<HereDocument> here_documents_;
};

}  // namespace

std::vector<ShellToken> tokenize_shell_command(std::string_view command) { return Tokenizer(command).run(); }

}  // namespace quorvex::paths
