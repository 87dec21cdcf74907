#pragma once
// Inner records of the blocks of a Roduzazed job's mise-en-place file (`miseenplace.json`): the
// answers settled for the blocking questions, the data schemas decided, the named visual surfaces
// and the planned mutations, which are also written by themselves as `mutation_list.json`. Plain
// data; written in the pretty form by their descriptions (members in field order).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/description.h"
#include "records/replies/preparation_replies.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::records::stored {

// One blocking question and the answer decided for it.
struct DecisionAnswer {
  std::string question;
  std::string answer;
};
const RecordDescription<DecisionAnswer>& describe(Tag<DecisionAnswer>);

// `blockingDecide`
struct BlockingDecisions {
  std::vector<DecisionAnswer> answers;
};
const RecordDescription<BlockingDecisions>& describe(Tag<BlockingDecisions>);

struct SchemaField {
  std::string name;
  std::string type;
};
const RecordDescription<SchemaField>& describe(Tag<SchemaField>);

// One data schema decided during preparation, and where it was written.
struct DecidedSchema {
  std::string schema_name;
  std::vector<SchemaField> fields;
  Json json_schema;
  std::string written_path;
};
const RecordDescription<DecidedSchema>& describe(Tag<DecidedSchema>);

// `decidedSchemas`
struct DecidedSchemas {
  std::vector<DecidedSchema> schemas;
};
const RecordDescription<DecidedSchemas>& describe(Tag<DecidedSchemas>);

// One named surface of `visualSurfaces`: both members always written (a surface the model named
// without responsibilities has them empty).
struct NamedSurface {
  std::string name;
  std::string responsibilities;
};
const RecordDescription<NamedSurface>& describe(Tag<NamedSurface>);

// `visualSurfaces`
struct NamedSurfaces {
  std::vector<NamedSurface> named;
};
const RecordDescription<NamedSurfaces>& describe(Tag<NamedSurfaces>);

// Whether a planned file can be built now: {"kind": "BUILD_NOW"}, {"kind": "BLOCKED", "by": [...]}
// or {"kind": "FLAG"}.
struct MutationBuildNow {};
struct MutationBlocked {
  std::vector<std::string> by;
};
struct MutationFlag {};
using MutationStatus = std::variant<MutationBuildNow, MutationBlocked, MutationFlag>;
const TaggedEnumDescription<MutationStatus>& describe(Tag<MutationStatus>);

// One file of the planned mutations.
struct MutationPlanEntry {
  std::string file;
  std::string concern;
  std::vector<std::string> verbs_nouns;
  MutationStatus status;
  std::vector<std::string> unblocks;
  std::vector<std::string> dependencies;
  std::vector<std::string> constraints;
  std::optional<std::string> contract;  // left out when absent
};
const RecordDescription<MutationPlanEntry>& describe(Tag<MutationPlanEntry>);

// The funnel's `mutation_list`, and the whole of `mutation_list.json`.
struct MutationList {
  std::vector<MutationPlanEntry> entries;
};
const RecordDescription<MutationList>& describe(Tag<MutationList>);

// The text of `mutation_list.json`, in the pretty form.
Result<std::string> write_mutation_list(const MutationList& list);

}  // namespace quorvex::records::stored
