#include "brain/thread_titles.h"

#include <cstddef>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/thread_load.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

constexpr std::size_t kTitleMaxChars = 44;
constexpr std::size_t kTitleCutChars = 41;

// Length of the character at `pos`: its UTF-8 sequence, or one ill-formed byte.
std::size_t char_length_at(std::string_view text, std::size_t pos, char32_t& code_point) {
  std::size_t length = decode_utf8_at(text, pos, code_point);
  if (length == 0) {
    code_point = 0xFFFD;  // never white space
    return 1;
  }
  return length;
}

bool is_placeholder_title(std::string_view trimmed_title, std::string_view trimmed_default) {
  return trimmed_title.empty() || trimmed_title == "New Chat" || trimmed_title == "New Thread" ||
         trimmed_title == "Side chat" || (!trimmed_default.empty() && trimmed_title == trimmed_default);
}

// Opens the store and retitles; the updated thread row when it changed.
Result<std::optional<Json>> retitle_and_reload(HistoryStore& store,
                                               std::string_view thread_id, std::string_view title,
                                               std::optional<std::string_view> default_title) {
  auto db = store.writer();
  if (!db.ok()) return Err(db.error(), db.error_kind());
  auto changed = retitle_thread_if_placeholder(*db, thread_id, title, default_title);
  if (!changed.ok()) return Err(changed);
  if (!*changed) return std::optional<Json>();
  return read_thread_row(*db, thread_id);
}

}  // namespace

std::string collapse_whitespace(std::string_view text) {
  std::string collapsed;
  std::size_t chars = 0;
  std::size_t cut_at = std::string::npos;  // byte length after kTitleCutChars characters
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code_point = 0;
    std::size_t length = char_length_at(text, pos, code_point);
    if (is_white_space(code_point)) {
      pending_space = !collapsed.empty();
    } else {
      if (pending_space) {
        collapsed.push_back(' ');
        if (++chars == kTitleCutChars) cut_at = collapsed.size();
        pending_space = false;
      }
      collapsed.append(text.substr(pos, length));
      if (++chars == kTitleCutChars) cut_at = collapsed.size();
    }
    pos += length;
  }
  if (chars <= kTitleMaxChars) return collapsed;
  collapsed.resize(cut_at);
  collapsed += "...";
  return collapsed;
}

std::string message_text(const Json& message) {
  if (message.is_string()) return message.get<std::string>();
  if (!message.is_object()) return "";
  auto content = message.find("content");
  if (content == message.end()) return "";
  if (content->is_string()) return content->get<std::string>();
  if (!content->is_array()) return "";
  std::string joined;
  bool first = true;
  for (const auto& part : *content) {
    const Json* text = nullptr;
    if (part.is_string()) {
      text = &part;
    } else if (part.is_object()) {
      auto member = part.find("text");
      if (member != part.end() && member->is_string()) text = &*member;
    }
    if (text == nullptr) continue;
    if (!first) joined.push_back(' ');
    joined += text->get_ref<const std::string&>();
    first = false;
  }
  return joined;
}

std::string message_text(const std::optional<Json>& message) { return message ? message_text(*message) : ""; }

Result<bool> retitle_thread_if_placeholder(sqlite::Connection& connection, std::string_view thread_id,
                                           std::string_view title,
                                           std::optional<std::string_view> default_title) {
  if (title.empty() || trim_white_space(thread_id).empty()) return false;
  std::string_view trimmed_default = trim_white_space(default_title.value_or(""));
  auto stmt = connection.prepare_kept(
      "UPDATE threads SET title = ? WHERE id = ? AND (title IS NULL OR TRIM(title) = '' "
      "OR title = 'New Chat' OR title = 'New Thread' OR title = 'Side chat' OR (? != '' AND title = ?))");
  if (!stmt.ok()) return Err(stmt);
  for (auto bound : {stmt->bind(1, title), stmt->bind(2, thread_id), stmt->bind(3, trimmed_default),
                     stmt->bind(4, trimmed_default)}) {
    if (!bound.ok()) return Err(bound);
  }
  if (auto ran = stmt->run(); !ran.ok()) return Err(ran);
  return connection.changes() > 0;
}

Result<std::optional<Json>> save_generated_thread_title(HistoryStore& store,
                                                        std::string_view thread_id,
                                                        std::string_view raw_title) {
  std::string_view id = trim_white_space(thread_id);
  std::string title = collapse_whitespace(raw_title);
  if (id.empty() || title.empty()) return std::optional<Json>();
  return retitle_and_reload(store, id, title, std::nullopt);
}

Result<std::optional<Json>> set_thread_title_if_placeholder(HistoryStore& store,
                                                            std::string_view thread_id,
                                                            std::string_view title,
                                                            std::optional<std::string_view> default_title) {
  std::string_view id = trim_white_space(thread_id);
  std::string_view trimmed_title = trim_white_space(title);
  if (id.empty() || trimmed_title.empty()) return std::optional<Json>();
  return retitle_and_reload(store, id, trimmed_title, default_title);
}

Result<bool> thread_title_is_placeholder(HistoryStore& store, std::string_view thread_id,
                                         std::optional<std::string_view> default_title) {
  std::string_view id = trim_white_space(thread_id);
  if (id.empty()) return false;
  auto db = store.reader();
  if (!db.ok()) return Err(db.error(), db.error_kind());
  auto row = read_thread_row(*db, id);
  if (!row.ok()) return Err(row);
  if (!*row) return false;
  const Json& thread = **row;
  auto title = thread.find("title");
  std::string stored = (title != thread.end() && title->is_string()) ? title->get<std::string>() : "";
  return is_placeholder_title(trim_white_space(stored), trim_white_space(default_title.value_or("")));
}

}  // namespace quorvex::brain
