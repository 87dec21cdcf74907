#pragma once
// The CURRENT VERSIONS deposit a turn carries: the sealed file bodies that the coding agent, the Roduzazed
// driver and every chat turn read as filesystem truth. Its stored form
// (agent/current_versions/deposit_stored_form.h) is read only where it is stored (the thread's
// metadata in the brain store, the Roduzazed session's file) and written there; the lanes, a turn's launch
// and outcome, the coding turns and the session hold this record, and the operations work on it.
//
// A deposit holds, per file path, one entry with the latest bodies of the file (whole files or line
// ranges). Blocks come from many producers: a block exactly in the sealed form is held as that form; any
// other block is held by its lenient reading beside its JSON text, which is written back as it came. An
// entry not exactly in the form the deposit writes keeps its text the same way, and so do the stored members
// the record does not hold, so a deposit read and written again keeps its stored bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::records {

// A block in the form sealed blocks are deposited in: {"id": block key, "path", "content" ("\r\n" as "\n"),
// "completeFile"} and, when known, "start", "end", "totalLines" and the trimmed "contentFingerprint".
struct SealedBlock {
  std::string id;
  std::string path;
  std::string content;
  bool complete_file = false;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::optional<std::int64_t> total_lines;
  std::string content_fingerprint;  // empty when the block has none
  bool operator==(const SealedBlock&) const = default;
};

const RecordDescription<SealedBlock>& describe(Tag<SealedBlock>);

// The agings an entry survives after it was last deposited.
inline constexpr std::int64_t kDepositRetainWakes = 6;

struct DepositBlock {
  // The members of the sealed form as read leniently; `id` is the block's own "id" text (empty when none).
  SealedBlock sealed;
  std::string key;  // the block's identity: its path, with "#<start>" for a ranged body starting above line 1
  bool web_research = false;
  bool terminal_output = false;
  std::string written;  // the JSON text of a block not in the sealed form; empty for one that is
  bool operator==(const DepositBlock&) const = default;
};

struct DepositEntry {
  std::string path;  // normalised; empty when the entry names no usable path
  std::vector<DepositBlock> blocks;
  std::optional<std::int64_t> retain_wakes = kDepositRetainWakes;  // none when missing or not a 64-bit integer
  std::string content_fingerprint;  // the first one of its blocks; empty when none has one
  std::string written;  // the JSON text of an entry not in the form the deposit writes; empty for one that is
  bool is_object = true;  // false for a stored entry that is no JSON object (only its text is kept)
  bool operator==(const DepositEntry&) const = default;
};

// The default is the empty deposit: no entries, and its derived lists empty.
struct CurrentVersionsDeposit {
  bool lists_entries = true;  // the stored "entries" is a list (otherwise it is among the other members)
  std::vector<DepositEntry> entries;
  bool derived_lists = true;  // the stored "paths" and "blocks" are those of the entries, written from them
  // Otherwise (both are then among the other members): the normalised texts of "paths", and the "blocks".
  std::vector<std::string> listed_paths;
  std::vector<DepositBlock> listed_blocks;
  std::string other_members;  // the stored members not held above, as one JSON object text; empty when none
  bool operator==(const CurrentVersionsDeposit&) const = default;
};

}  // namespace quorvex::records
