#pragma once
// A page's title, address and visible text, read in the page.

#include <cstddef>
#include <string>

#include "browser/cdp/cdp_page_connection.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::browser {

struct PageTextRead {
  std::string title;
  std::string url;
  std::string text;
  bool operator==(const PageTextRead&) const = default;
};

// The expression that reads them: the body's inner text (else its text content) with blanks before
// line breaks removed, three or more line breaks cut to two, trimmed and cut to `limit` characters.
std::string page_text_expression(std::size_t limit);

// Evaluates that expression in the page; the error of cdp_request, or "The page's text could not be
// read: <exception>" when it throws.
runtime::Task<Result<PageTextRead>> evaluate_page_text(CdpPageConnection& page, std::size_t limit);
// The same as a call to send in a batch (cdp_requests), and what its reply reads as.
CdpCall page_text_call(std::size_t limit);
Result<PageTextRead> page_text_of(const Result<Json>& reply);

}  // namespace quorvex::browser
