#pragma once
// Reading the visible text of a web page for the research tools. With an agent browser the pages
// are opened and read in it (browser_page_text_reader.h); without one they are fetched over
// HTTP(S) (http_page_text_reader.h). Both answer with the same outcome.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace quorvex::tools {

// The text limit of a read is held within these bounds (characters).
inline constexpr std::size_t kMinPageTextChars = 1000;
inline constexpr std::size_t kMaxPageTextChars = 40'000;

// What a page read gives.
struct PageTextOutcome {
  bool ok = false;
  std::string summary;               // for the model: "Read <url>\nTitle: <title>\nChars: <n>"
  std::optional<std::string> error;  // why the read failed
  std::optional<std::string> url;    // the page read
  std::optional<std::string> title;
  std::optional<std::string> page_text;
};

class PageTextReader {
 public:
  virtual ~PageTextReader() = default;
  // The page's title and text, the text cut to `limit` characters (held within the bounds above),
  // after waiting `settle` once the page is open (a reader that renders nothing need not wait).
  // Never throws for a failed read: the outcome says so.
  virtual runtime::Task<PageTextOutcome> read_page_text(std::string url, std::chrono::milliseconds settle,
                                                        std::size_t limit) const = 0;
};

// The successful outcome: the summary names the URL, the title ("(untitled)" when blank) and the
// text's length in characters.
PageTextOutcome page_text_read(std::string url, std::string title, std::string text);
// The failed outcome.
PageTextOutcome page_text_failure(std::string error);

}  // namespace quorvex::tools
