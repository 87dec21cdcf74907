#pragma once
// What a Roduzazed job's preparation learned, with the receipts of its framework scaffold and its
// research step. Stored only inside the job's seal file: read with the camelCase keys alone, written
// through the seal's pretty writer (texts and lists left out when empty, the nested receipts when
// absent, the nested receipts' members always written).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/json_writer.h"
#include "support/result.h"

namespace quorvex::orchestrator {

struct FrameworkInstallReceipt {
  std::string framework;  // "next", "vite-jsx" or "vite-tsx"
  std::string root_path;
  std::string command;
  std::string result_summary;
  bool ran = false;
  bool operator==(const FrameworkInstallReceipt&) const = default;
};

struct PrepStepReceipt {
  std::string instruction;
  std::string result_summary;
  bool ran = false;
  bool operator==(const PrepStepReceipt&) const = default;
};

struct PrepReceipt {
  std::string current_world_state;
  bool building_new_in_empty_repo = false;
  bool building_new_in_existing_repo = false;
  bool modifying_existing = false;
  bool workspace_had_source_files = false;
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_repo_for_strings;
  std::vector<std::string> web_queries;
  std::string responsibilities_map;
  std::string polish_directives;
  std::string mockup_vision;
  std::string visual_surfaces;
  std::string recon_research_answers;
  std::string salience_query;
  bool has_ui_surface = false;
  bool mock_needed = false;
  std::string mock_needed_reason;
  std::vector<std::string> minimum_inputs_or_data;
  std::vector<std::string> schema_paths;
  std::optional<FrameworkInstallReceipt> framework_install;
  std::optional<PrepStepReceipt> research;
  bool operator==(const PrepReceipt&) const = default;
};

const records::RecordDescription<FrameworkInstallReceipt>& describe(records::Tag<FrameworkInstallReceipt>);
const records::RecordDescription<PrepStepReceipt>& describe(records::Tag<PrepStepReceipt>);
const records::RecordDescription<PrepReceipt>& describe(records::Tag<PrepReceipt>);

// The seal's pretty text form of a receipt (fails only on a text that is not UTF-8).
Result<std::string> write_prep_receipt_json(const PrepReceipt& receipt);
// A receipt from JSON text, or the reader's error text.
Result<PrepReceipt> read_prep_receipt_json(std::string_view text);

}  // namespace quorvex::orchestrator
