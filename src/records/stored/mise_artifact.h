#pragma once
// `miseenplace.json`, the record a Roduzazed job's mise-en-place preparation leaves in the job's
// folder: the task as given, the world reconnaissance, the stake register and every block the
// preparation produced (a block it did not produce is left out, never written as null). Written in
// the pretty form, keys in the order below.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/description.h"
#include "records/replies/preparation_replies.h"
#include "records/stored/mise_blocks.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::records::stored {

// `worldRecon`: every key always written.
struct WorldRecon {
  bool building_new_in_empty_repo = false;
  bool building_new_in_existing_repo = false;
  bool modifying_existing = false;
  std::string framework;
  std::string framework_root_path;
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_repo_for_strings;
  std::vector<std::string> web_queries;
  std::vector<std::string> what_should_be_true;
  bool has_ui_surface = false;
  std::string walk_away_with;
  std::string must_do;
  std::string can_stop_them;
  std::vector<DesignTropeEntry> design_tropes;
  std::vector<std::string> blocking_questions;
  bool mock_needed = false;
  std::string mock_needed_reason;
  std::vector<std::string> minimum_inputs_or_data;
  std::vector<std::string> minimum_external_systems;
  std::vector<std::string> codebase_understanding_queries;
};
const RecordDescription<WorldRecon>& describe(Tag<WorldRecon>);

// A high-risk assumption and what follows if it is false.
struct StakeAssumption {
  std::string statement;
  std::string if_false;
};
const RecordDescription<StakeAssumption>& describe(Tag<StakeAssumption>);

struct StakeRegister {
  std::vector<std::string> impossibilities;
  std::vector<StakeAssumption> assumptions;
};
const RecordDescription<StakeRegister>& describe(Tag<StakeRegister>);

// Which second bank of preparation the job uses.
enum class SecondBank { kOff, kUx, kFunctional };
const EnumDescription<SecondBank>& describe(Tag<SecondBank>);

// The groundwork research that was planned, whether it ran and its summary.
struct Groundwork {
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_repo_for_strings;
  std::vector<std::string> web_queries;
  std::vector<std::string> codebase_understanding_queries;
  std::string result_summary;
  bool ran = false;
};
const RecordDescription<Groundwork>& describe(Tag<Groundwork>);

struct PolishDirective {
  std::string avoid;
  std::string instead;
};
const RecordDescription<PolishDirective>& describe(Tag<PolishDirective>);

struct PolishInvert {
  std::vector<PolishDirective> directives;
};
const RecordDescription<PolishInvert>& describe(Tag<PolishInvert>);

// The functional frame of the outcome.
struct FunctionalFrame {
  std::string worst_version;
  std::string clean_outcome;
  std::vector<std::string> constraints;
};
const RecordDescription<FunctionalFrame>& describe(Tag<FunctionalFrame>);

struct NounClassification {
  std::string noun;
  std::string noun_type;
};
const RecordDescription<NounClassification>& describe(Tag<NounClassification>);

struct VerbClassification {
  std::string verb;
  std::string verb_type;
};
const RecordDescription<VerbClassification>& describe(Tag<VerbClassification>);

struct FunnelClassification {
  std::vector<std::string> nouns;
  std::vector<std::string> verbs;
  std::vector<NounClassification> noun_classifications;
  std::vector<VerbClassification> verb_classifications;
};
const RecordDescription<FunnelClassification>& describe(Tag<FunnelClassification>);

// The funnel step: {"status": "skipped", "reason"} or {"status": "ran", "classification",
// "mutation_list"}.
struct FunnelSkipped {
  std::string reason;
};
struct FunnelRan {
  FunnelClassification classification;
  MutationList mutation_list;
};
using Funnel = std::variant<FunnelSkipped, FunnelRan>;
const TaggedEnumDescription<Funnel>& describe(Tag<Funnel>);

// A proposed build unit: a file with its single export.
struct BuildUnit {
  std::string name;
  std::string export_name;
};
const RecordDescription<BuildUnit>& describe(Tag<BuildUnit>);

struct FileList {
  std::vector<BuildUnit> files;
};
const RecordDescription<FileList>& describe(Tag<FileList>);

struct MiseArtifact {
  std::string run_id;
  std::string raw_task;
  std::string notes;  // empty when none
  WorldRecon world_recon;
  StakeRegister stake;
  SecondBank second_bank = SecondBank::kOff;
  std::optional<Groundwork> groundwork;
  std::optional<BlockingDecisions> blocking_decide;
  std::optional<DecidedSchemas> decided_schemas;
  std::optional<PolishInvert> polish_invert;
  std::optional<ProseOut> mockup_vision;
  std::optional<NamedSurfaces> visual_surfaces;
  std::optional<FunctionalFrame> functional;
  std::optional<Funnel> funnel;
  std::optional<FileList> file_list;
};
const RecordDescription<MiseArtifact>& describe(Tag<MiseArtifact>);

// The text of `miseenplace.json`; a failure is "roduzazed_mise artifact serialize: <why>".
Result<std::string> write_mise_artifact(const MiseArtifact& artifact);

// The outcome-truth and design-tropes answers as JSON values (keys in byte order).
Json keeper1_out_json(const WorldReconTruth& reply);
Json keeper4_out_json(const Keeper4Out& reply);
Json design_trope_entry_json(const DesignTropeEntry& entry);

}  // namespace quorvex::records::stored
