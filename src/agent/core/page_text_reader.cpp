#include "agent/core/page_text_reader.h"

#include <utility>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {

PageTextOutcome page_text_read(std::string url, std::string title, std::string text) {
  PageTextOutcome outcome;
  outcome.ok = true;
  const std::string shown_title = trim_white_space(title).empty() ? std::string("(untitled)") : title;
  outcome.summary = "Read " + url + "\nTitle: " + shown_title + "\nChars: " + std::to_string(character_count(text));
  outcome.url = std::move(url);
  outcome.title = std::move(title);
  outcome.page_text = std::move(text);
  return outcome;
}

PageTextOutcome page_text_failure(std::string error) {
  PageTextOutcome outcome;
  outcome.summary = error;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace quorvex::tools
