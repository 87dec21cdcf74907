#pragma once
// The page reader that fetches pages over HTTP(S) and reads their HTML as text, standing in for
// the agent browser's reader. Only http and https addresses are read (redirects included), at
// most five redirects are followed, the exchange is bounded in time, and only the first
// megabytes of a body are read.

#include <chrono>
#include <cstddef>
#include <string>

#include "runtime/runtime.h"
#include "agent/core/page_text_reader.h"

namespace quorvex::tools {

inline constexpr std::chrono::milliseconds kPageFetchTimeout{20'000};
inline constexpr std::size_t kMaxPageFetchBytes = std::size_t{2} << 20;
inline constexpr long kPageFetchRedirects = 5;

class HttpPageTextReader final : public PageTextReader {
 public:
  // The fetches run on the runtime's blocking pool.
  explicit HttpPageTextReader(runtime::Runtime& runtime) : runtime_(runtime) {}

  // An address without a scheme is read as https. The settle wait has no meaning without a
  // renderer and is not waited. Failures: "Only http and https pages can be read: <url>", the
  // client's error text, "Page answered HTTP <code> <reason>.", "Page is not text: <type>".
  runtime::Task<PageTextOutcome> read_page_text(std::string url, std::chrono::milliseconds settle,
                                                std::size_t limit) const override;

 private:
  runtime::Runtime& runtime_;
};

// The blocking fetch and reading of one page (what the reader runs on the blocking pool).
PageTextOutcome fetch_page_text(const std::string& url, std::size_t limit);

}  // namespace quorvex::tools
