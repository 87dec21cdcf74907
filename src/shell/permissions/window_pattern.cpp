#include "shell/permissions/window_pattern.h"

namespace quorvex::shell::permissions {

Result<WindowPattern> WindowPattern::parse(std::string_view text) {
  if (text.empty()) return Err("a window pattern cannot be empty");
  WindowPattern pattern;
  pattern.text_ = std::string(text);
  std::string piece;
  for (char c : text) {
    if (c == '*') {
      pattern.pieces_.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  pattern.pieces_.push_back(std::move(piece));
  return pattern;
}

bool WindowPattern::matches(std::string_view label) const {
  if (pieces_.size() == 1) return label == pieces_.front();
  // The first piece opens the label and the last closes it; each piece between is taken at its
  // earliest place after the one before (the earliest place never loses a match a later one has).
  const std::string& first = pieces_.front();
  const std::string& last = pieces_.back();
  if (label.size() < first.size() + last.size()) return false;
  if (!label.starts_with(first) || !label.ends_with(last)) return false;
  std::string_view middle = label.substr(first.size(), label.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    auto at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace quorvex::shell::permissions
