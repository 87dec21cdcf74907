// Feeds arbitrary bytes to the record text readers, the JSON parser and the structured reply
// reader, and checks what must hold for every input:
//  * nothing crashes, hangs or trips the sanitizers;
//  * every text-form error of a record ends with its line and column;
//  * text the parser accepts is written back by the writer and parses to the same value;
//  * a record read from text is written, and read back from that text and from its JSON value,
//    to the same written text.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "record_invariants.h"
#include "support/json_read.h"
#include "records/chat_lane_records.h"
#include "records/handback_audit.h"
#include "records/host_turn_records.h"
#include "records/lane_id.h"
#include "records/recent_workspace.h"
#include "records/record_json.h"
#include "records/stash_snippet_input.h"
#include "records/structured_reply.h"

namespace {

using namespace quorvex::records;
using quorvex::JsonWriter;
using quorvex::TextForm;

using quorvex::fuzz::broken;
using quorvex::fuzz::ends_with_position;

template <class T>
void check_record(std::string_view text) {
  auto read = read_from_text<T>(text);
  if (!read.ok()) {
    if (!ends_with_position(read.error())) broken("text error without position", read.error());
    return;
  }
  auto written = write_json_text(read.value());
  if (!written.ok()) broken("writer failed on a record read from text", written.error());
  auto again = read_from_text<T>(written.value());
  if (!again.ok()) broken("written record does not read back", again.error());
  if (write_json_text(again.value()).value() != written.value()) broken("text round trip changed", written.value());
  auto from_value = read_from_value<T>(to_json_value(read.value()));
  if (!from_value.ok()) broken("record value does not read back", from_value.error());
  if (write_json_text(from_value.value()).value() != written.value()) broken("value round trip changed", written.value());
}

// The one-pass reader gives what the library's strict parse gives, or nothing (and the library
// then reads the text): it never takes a text the library refuses, and it leaves a text the library
// takes only when it nests deeper than the reader goes or holds a NUL byte (which the library reads
// as the end of the text).
void check_json_reader(std::string_view text) {
  const std::optional<quorvex::Json> read = quorvex::read_json_value(text);
  std::optional<quorvex::Json> library;
  try {
    library = quorvex::Json::parse(text);
  } catch (const std::exception&) {
  }
  if (!library) {
    if (read) broken("reader took a text the library refuses", std::string(text));
    return;
  }
  if (!read) {
    const auto opens = std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{');
    if (static_cast<std::size_t>(opens) <= quorvex::kJsonReadDepth && text.find('\0') == std::string_view::npos) {
      broken("reader left a shallow text", std::string(text));
    }
    return;
  }
  const auto dump = [](const quorvex::Json& value) {
    return value.dump(-1, ' ', false, quorvex::Json::error_handler_t::replace);
  };
  if (*read != *library || dump(*read) != dump(*library)) broken("reader's value differs from the library's", std::string(text));
}

void check_json(std::string_view text) {
  check_json_reader(text);
  auto parsed = parse_json_value(text);
  if (!parsed.ok()) {
    if (!ends_with_position(parsed.error())) broken("parse error without position", parsed.error());
    return;
  }
  for (const TextForm form : {TextForm::kCompact, TextForm::kPretty}) {
    JsonWriter writer(form);
    writer.json(parsed.value());
    auto written = std::move(writer).finish();
    if (!written.ok()) broken("writer failed on parsed JSON", written.error());
    auto again = parse_json_value(written.value());
    if (!again.ok()) broken("written JSON does not parse", again.error());
    if (again.value() != parsed.value()) broken("JSON round trip changed the value", written.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  check_json(text);
  check_record<BindChatRequest>(text);
  check_record<HostChatTurnStartRequest>(text);
  check_record<HouseToolSeatingSetRequest>(text);
  check_record<StashSnippetInput>(text);
  check_record<HandbackAudit>(text);
  check_record<std::vector<ChatBinding>>(text);
  check_record<std::vector<RecentWorkspace>>(text);
  check_record<LaneId>(text);

  (void)read_structured_reply<HandbackAudit>(text);
  (void)read_structured_reply<ChatBinding>(text);
  (void)parse_first_json_value(text);
  return 0;
}
