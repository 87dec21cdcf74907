#pragma once
// The request bodies of stored model-call traces, kept as shared, content-addressed parts.
//
// Every model call sends the conversation so far, so a chat's traces, each kept whole, would grow
// with the square of its length. A trace's request members ("rawRequestBody" and "requestBody",
// when each is an object with a "messages" array) are therefore taken out of its stored object
// and kept in `model_call_trace_parts`, one row per distinct part, under the first 32 hexadecimal
// digits (128 bits) of the SHA-256 of its level, a line feed and its body:
//
//  - level 0: the compact JSON text of one message, or of the body without its "messages" (the
//    head: model, tools, options); in a body marked kMessagesAsPartIds (records/request_trace_keys.h)
//    each message is given as the part id of the text it was sent as, named when the text was written
//    and used as given, and the text is kept as it is, taken from the sent texts the writer is given;
//  - level n >= 1: a JSON array of the ids of level n - 1 parts, a run of a longer list.
//
// A message list is cut into runs after every id whose last digit is "0" (one in sixteen) and
// after 64 ids at most; each run is stored as a level-1 part. The list of those ids is cut the
// same way into level-2 parts, and so on until at most 16 ids remain, which stay in the trace's
// row. Where the cuts fall depends on the ids alone, so two lists that share a stretch of messages
// share its runs wherever they differ: a new trace costs its new messages, the runs along its
// changes and its own few ids, not the conversation again.
//
// The row's `request_parts_json` names its parts: {"<member>": {"head": id, "level": n,
// "parts": [id, ...]}, ...}; a trace with no such member keeps NULL there and its whole object.
// A response's "toolCalls" that a stored message part (level 0) holds as its last member, "tool_calls",
// text for text (the assistant message that sent them on in the next request), are not kept in the
// trace's object: the row names that part under kResponseCallsPart ({"responseToolCalls": id}) and a
// reader sets the message's calls back into the response. Rows written before hold the calls in the object.
// Reading a trace puts each member back as it was: the head's object with "messages" set to the
// messages in order, so the trace's JSON text is byte for byte the one given to the writer (a message
// given as its text comes back as the object that text writes).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/request_trace_keys.h"
#include "records/trace_part_id.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Runs are cut after an id ending in this digit, and after this many ids at most; a list of at
// most kTraceRootIds ids stays in the row.
inline constexpr char kTraceRunCutDigit = '0';
inline constexpr std::size_t kTraceRunMaxIds = 64;
inline constexpr std::size_t kTraceRootIds = 16;

// The key of `request_parts_json` naming the message part that holds the response's calls.
inline constexpr std::string_view kResponseCallsPart = "responseToolCalls";
// How many of the last messages of the list stored before a trace's are looked at for its response's calls.
inline constexpr std::size_t kResponseCallsLookBack = 64;

// Where a value's text stands inside a longer text.
struct TextSpan {
  std::size_t at = 0;
  std::size_t size = 0;
};

// A trace's stored object and the parts its request members went to, with where the values that the
// trace's columns hold again were written in its text: a column takes its text from there.
struct SplitTrace {
  std::string rest_text;                  // the trace's JSON text without the request members
  std::optional<std::string> parts_text;  // `request_parts_json`; none when nothing was taken out
  std::optional<TextSpan> tool_calls;           // the trace's own "toolCalls"
  std::optional<TextSpan> response_tool_calls;  // its response's "toolCalls"
  bool response_tool_calls_in_part = false;      // those held by a message part instead (kResponseCallsPart)
  std::optional<TextSpan> available_tools;      // its "availableTools"

  std::string_view text_at(TextSpan span) const { return std::string_view(rest_text).substr(span.at, span.size); }
};

// Writes parts on one connection inside the caller's transaction; a part written once by this
// writer is not written again.
class TracePartWriter {
 public:
  // `sent`: the texts of messages given by their part ids; none when no request gives them so.
  explicit TracePartWriter(sqlite::Connection& connection, const SentMessageTexts* sent = nullptr)
      : connection_(connection), sent_(sent) {}

  // The trace's stored text and its parts. `whole_messages`: the whole request list of a trace that
  // shares its "rawRequestBody" list with the next (trace_request_sharing.h), stored as that body's
  // messages in place of its count and rest.
  Result<SplitTrace> split(const Json& trace, const Json* whole_messages = nullptr);

 private:
  // One part of a message list's tree: a message (level 0, its text made again when it must be
  // written, or the text it was sent as) or a run, whose parts are named by their place in the tree.
  struct TreePart {
    int level = 0;
    std::string id;
    const Json* message = nullptr;             // level 0, given as an object
    const std::pmr::string* sent_text = nullptr;  // level 0, given by its part id
    std::string body;                          // a run's text
    std::vector<std::size_t> children;
  };

  Status insert(const std::string& id, int level, std::string_view body);
  Result<bool> stored(const std::string& id);
  Result<std::string> put(int level, const std::string& body);
  Status store(const std::vector<TreePart>& tree, std::size_t index);
  Result<const std::pmr::string*> sent_text(const Json& id) const;
  Result<Json> put_messages(const Json& messages, bool as_part_ids);
  // A message of a list split before: its part id, and the text it was sent as or the object it was given as.
  struct ListedMessage {
    std::string id;
    const std::pmr::string* sent_text = nullptr;
    const Json* message = nullptr;
  };
  // The part id of the message among `listed` whose text ends with the calls' text as its "tool_calls"
  // member (a message given as an object: whose last member is "tool_calls", of the calls' value).
  static const std::string* part_holding_calls(const std::vector<ListedMessage>& listed, const Json& calls,
                                               std::string_view calls_text);

  sqlite::Connection& connection_;
  const SentMessageTexts* sent_;
  std::optional<sqlite::Statement> insert_;
  std::optional<sqlite::Statement> exists_;
  std::unordered_set<std::string> written_;  // ids known to be stored, with all their parts
  // The last kResponseCallsLookBack messages of each list of the trace split last, in order: the next
  // trace's, for a turn written from its last trace back.
  std::vector<ListedMessage> listed_;
  // How a list was cut at one level: its ids, one after another, and its runs, each with the place after its
  // last id, its id and whether the cut rule closed it (not the list's end).
  struct LevelCut {
    struct Run {
      std::size_t end = 0;
      std::string id;
      bool by_rule = false;
    };
    std::string ids;
    std::vector<std::size_t> id_ends;
    std::vector<Run> runs;
    std::string_view id(std::size_t i) const {
      const std::size_t from = i == 0 ? 0 : id_ends[i - 1];
      return std::string_view(ids).substr(from, id_ends[i] - from);
    }
  };
  // The levels of the list this writer cut last: a list that begins as it did takes its runs there.
  std::vector<LevelCut> cuts_;
  // The last request head this writer stored and its id: the traces of one turn send the same head.
  std::string last_head_text_;
  std::string last_head_id_;
  Sha256 hasher_;
};

// Reads parts on one connection.
class TracePartReader {
 public:
  explicit TracePartReader(sqlite::Connection& connection) : connection_(connection) {}

  // Sets each member named in `parts_text` back into `trace`. A missing part, a part of another
  // level than its list says or text that does not parse fails the read.
  Status join(std::string_view parts_text, Json& trace);

 private:
  Result<std::string> body(const std::string& id, int level);
  Status append_messages(int level, const Json& ids, Json& messages);
  Status join_response_calls(const Json& id, Json& trace);

  sqlite::Connection& connection_;
  std::optional<sqlite::Statement> select_;
};

// Deletes the parts no trace row reaches (through its ids and the runs below them).
Status delete_unreferenced_trace_parts(sqlite::Connection& connection);

// For trace rows given by their `request_parts_json` (none for a row without parts), oldest first:
// the bytes of the parts whose newest row reaching them is each row. Dropping the parts of the
// first k rows gives back the sum of the first k shares. Each part is read once.
Result<std::vector<std::int64_t>> trace_part_bytes_by_last_row(
    sqlite::Connection& connection, const std::vector<std::optional<std::string>>& rows_parts);

}  // namespace quorvex::brain
