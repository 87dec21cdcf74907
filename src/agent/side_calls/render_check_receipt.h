#pragma once
// The render verification's receipts (records/stored/verification_receipts.h).
//
// A render check that got as far as an address leaves the full receipt. One that never got an
// address (the preview could not run, or published none) leaves the short one: {kind, status
// "failed", url "", label, ecosystem, cwd, previewCommand, loadPhase, summary, detail}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/cdp/console_entry.h"
#include "records/description.h"
#include "records/stored/verification_receipts.h"
#include "agent/side_calls/project_check_detection.h"

namespace quorvex::gates {

inline constexpr std::string_view kRenderCheckPassed = "Automatic render check passed.";
inline constexpr std::string_view kRenderCheckFailed = "Automatic render check failed.";
inline constexpr std::string_view kInvalidPreviewUrl = "URL is empty or invalid.";
// At most this many console entries are written into a failed check's detail.
inline constexpr std::size_t kRenderDetailEntries = 8;

// How one render check of an address ended.
struct RenderVerdict {
  bool passed = false;
  std::string url;    // the page's own address, else the normalised one (invalid: as found, trimmed)
  std::string title;  // empty when the page was not read
  std::vector<browser::ConsoleEntry> console;
  std::uint64_t duration_ms = 0;
  std::string load_phase;  // "ready", "exception", "cdp_error", "browser_unavailable", "invalid_url"
  std::optional<std::string> provider;  // "chrome-beta" or "opera" once chosen
  std::string detail;
};

// "[source] text (url:line)", "[source] text (url)" or "[source] text", for the first eight entries,
// joined with line feeds.
std::string render_console_detail(const std::vector<browser::ConsoleEntry>& entries);

using records::ReceiptConsoleEntry;
using records::RenderCheckReceipt;

RenderCheckReceipt render_check_receipt(const tools::ProjectCheckCommand& preview, const RenderVerdict& verdict);
RenderCheckReceipt short_render_check_receipt(const tools::ProjectCheckCommand& preview,
                                              std::string_view load_phase, std::string_view detail);

// The detail of a preview run that published no http(s) address: the output tail of its reason, or
// of "Preview did not publish a typed ready URL (status=<status>)" when the reason is blank.
std::string unpublished_preview_detail(std::string_view status, std::string_view reason);

}  // namespace quorvex::gates
