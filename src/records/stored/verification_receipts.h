#pragma once
// The receipts of a turn's automatic verification, as the turn receipt lists them under
// `verificationReceipts` and a Roduzazed job keeps the latest of them: a build check's or a render
// check's, each its own record, told apart by its kind word. The turn's seal writes them; the job's
// driver reads them back.
//
//   Result<VerificationReceipt> check = read_from_value<VerificationReceipt>(kept);

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/codec.h"
#include "records/description.h"
#include "records/one_of_schema.h"
#include "records/word.h"

namespace quorvex::records {

// A build check's receipt: {kind "automatic_build_check", status "passed"/"failed", command, label,
// ecosystem, cwd (the relative folder), exitCode, summary, detail, text}; exitCode and text only for a
// check that ran.
struct BuildCheckReceipt {
  Word<"automatic_build_check"> kind;
  std::string status;
  std::string command;
  std::string label;
  std::string ecosystem;
  std::string cwd;
  std::optional<std::optional<std::int32_t>> exit_code;  // a check that ran: null when none
  std::string summary;
  std::string detail;
  std::optional<std::string> text;
};

// One console entry as a render receipt lists it: {source, text, url, lineNumber, columnNumber}, the
// last three only when known.
struct ReceiptConsoleEntry {
  std::string source;
  std::string text;
  std::optional<std::string> url;
  std::optional<std::int64_t> line_number;
  std::optional<std::int64_t> column_number;
};

// A render check's receipt. One that got as far as an address is the full receipt: {kind
// "automatic_render_check", status, url, title, label, ecosystem, cwd, previewCommand,
// uncaughtExceptions, durationMs, loadPhase, provider, summary, detail}. One that never got an address
// is the short one, without title, uncaughtExceptions, durationMs and provider (the full one's provider
// is null when none was chosen).
struct RenderCheckReceipt {
  Word<"automatic_render_check"> kind;
  std::string status;
  std::string url;
  std::optional<std::string> title;
  std::string label;
  std::string ecosystem;
  std::string cwd;
  std::string preview_command;
  std::optional<std::vector<ReceiptConsoleEntry>> uncaught_exceptions;
  std::optional<std::uint64_t> duration_ms;
  std::string load_phase;
  std::optional<std::optional<std::string>> provider;
  std::string summary;
  std::string detail;
};

const RecordDescription<BuildCheckReceipt>& describe(Tag<BuildCheckReceipt>);
const RecordDescription<ReceiptConsoleEntry>& describe(Tag<ReceiptConsoleEntry>);
const RecordDescription<RenderCheckReceipt>& describe(Tag<RenderCheckReceipt>);

// A value is read as the first of the two records it is.
using VerificationReceipt = std::variant<BuildCheckReceipt, RenderCheckReceipt>;

template <>
struct Codec<VerificationReceipt> {
  static ReadStatus read(Deserializer& from, VerificationReceipt& out);
  static void write(JsonWriter& writer, const VerificationReceipt& value);
  static Json to_value(const VerificationReceipt& value);
};

template <>
struct ValueSchema<VerificationReceipt> {
  static Json schema() { return ValueSchema<OneOf<BuildCheckReceipt, RenderCheckReceipt>>::schema(); }
};

}  // namespace quorvex::records
