#include "orchestrator/mise/mise_artifacts.h"

#include <system_error>
#include <utility>
#include <vector>

#include "orchestrator/table/wake_record.h"
#include "support/files.h"
#include "support/text.h"

namespace quorvex::orchestrator::mise {
namespace {


constexpr std::string_view kNone = "(none)";
constexpr std::string_view kBuildUnitsNote =
    "These are proposed export targets for the job, not a schedule. Each names a file and the one thing it "
    "exports.";

std::string second_bank_display(records::stored::SecondBank bank) {
  switch (bank) {
    case records::stored::SecondBank::kUx:
      return "Ux";
    case records::stored::SecondBank::kFunctional:
      return "Functional";
    case records::stored::SecondBank::kOff:
      break;
  }
  return "Off";
}

std::string or_none(std::string_view text) { return is_blank(text) ? std::string(kNone) : trimmed(text); }

// The lines of a section's list, or one "(none)" line.
void add_list(std::vector<std::string>& lines, std::vector<std::string> items) {
  if (items.empty()) {
    lines.emplace_back(kNone);
    return;
  }
  for (std::string& item : items) lines.push_back("- " + std::move(item));
}

void add_section(std::vector<std::string>& lines, std::string heading) {
  lines.emplace_back("");
  lines.push_back(std::move(heading));
  lines.emplace_back("");
}

// The files in the order they are written; each is the content or its step's error.
struct ArtifactFile {
  std::string name;
  Result<std::string> content;
  std::string serialize_prefix;
  std::string write_prefix;
};

Result<std::filesystem::path> write_files(const std::filesystem::path& folder, std::vector<ArtifactFile> files) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Err("roduzazed_mise artifact mkdir: " + error.message());
  for (ArtifactFile& file : files) {
    if (!file.content.ok()) return Err(file.serialize_prefix + file.content.error());
    Status written = write_file_atomic(folder / file.name, *file.content);
    if (!written.ok()) return Err(file.write_prefix + written.error());
  }
  return folder;
}

}  // namespace

records::stored::MiseArtifact build_mise_en_place_record(std::string_view job_id, std::string_view raw_task,
                                                std::string_view notes, const records::stored::MisePrepRecord& record) {
  records::stored::MiseArtifact artifact;
  artifact.run_id = std::string(job_id);
  artifact.raw_task = std::string(raw_task);
  artifact.notes = std::string(notes);
  if (record.sealed_world) artifact.world_recon = record.sealed_world->world;
  artifact.second_bank = records::stored::SecondBank::kOff;
  if (const records::stored::PolishInvert* polish = record.polish_invert.value()) artifact.polish_invert = *polish;
  if (const records::ProseOut* vision = record.mockup_vision.value()) {
    artifact.mockup_vision = records::ProseOut{trimmed(vision->body)};
  }
  if (const auto* surfaces = record.visual_surfaces.value(); surfaces && !surfaces->empty()) {
    records::stored::NamedSurfaces named;
    for (const records::VisualSurfaceName& surface : *surfaces) {
      named.named.push_back({surface.name, surface.responsibilities});
    }
    artifact.visual_surfaces = std::move(named);
  }
  artifact.funnel = record.funnel;
  return artifact;
}

std::string render_outcome_intent_md(const records::stored::MiseArtifact& record) {
  std::vector<std::string> lines = {"# Outcome Intent", "", or_none(record.raw_task)};

  add_section(lines, "## Stake register");
  lines.emplace_back("### Fatal unknowns");
  lines.emplace_back("");
  add_list(lines, collect_nonempty_trimmed(record.stake.impossibilities));
  lines.emplace_back("");
  lines.emplace_back("### Assumptions (high-risk only)");
  lines.emplace_back("");
  std::vector<std::string> assumptions;
  for (const records::stored::StakeAssumption& assumption : record.stake.assumptions) {
    assumptions.push_back(trimmed(assumption.statement) + " | IF FALSE: " + trimmed(assumption.if_false));
  }
  add_list(lines, std::move(assumptions));

  add_section(lines, "## Build units (files with single exports)");
  lines.emplace_back(kBuildUnitsNote);
  lines.emplace_back("");
  std::vector<std::string> units;
  if (record.file_list) {
    for (const records::stored::BuildUnit& unit : record.file_list->files) {
      units.push_back(trimmed(unit.name) + " \u2014 " + trimmed(unit.export_name));
    }
  }
  add_list(lines, std::move(units));

  add_section(lines, "## First open (what the user sees)");
  lines.push_back(or_none(record.mockup_vision ? record.mockup_vision->body : std::string()));

  add_section(lines, "## Clean outcome");
  lines.push_back(or_none(record.functional ? record.functional->clean_outcome : std::string()));

  add_section(lines, "## Constraints");
  add_list(lines, record.functional ? collect_nonempty_trimmed(record.functional->constraints)
                                    : std::vector<std::string>{});
  return join_texts(lines, "\n") + "\n";
}

std::filesystem::path mise_artifact_folder(const std::filesystem::path& artifacts_root, std::string_view job_id) {
  return artifacts_root / kMiseArtifactFolder / std::string(job_id);
}

runtime::Task<Result<std::filesystem::path>> write_mise_artifacts(runtime::Runtime& runtime,
                                                                  std::filesystem::path artifacts_root,
                                                                  records::stored::MiseArtifact record,
                                                                  MiseCallContext context) {
  std::vector<ArtifactFile> files;
  files.push_back({std::string(kMiseArtifactFile), records::stored::write_mise_artifact(record), "",
                   "roduzazed_mise artifact write: "});
  if (const auto* ran = record.funnel ? std::get_if<records::stored::FunnelRan>(&*record.funnel) : nullptr) {
    files.push_back({std::string(kMutationListFile), records::stored::write_mutation_list(ran->mutation_list),
                     "roduzazed_mise mutation_list serialize: ", "roduzazed_mise mutation_list write: "});
  }
  files.push_back({std::string(kOutcomeIntentFile), render_outcome_intent_md(record), "",
                   "roduzazed_mise outcome_intent write: "});
  const std::filesystem::path folder = mise_artifact_folder(artifacts_root, context.job_id);
  auto job = [folder, files = std::move(files)]() mutable { return write_files(folder, std::move(files)); };
  Result<std::filesystem::path> written = co_await runtime.run_blocking(std::move(job));
  if (!written.ok()) co_return written;
  orchestrator::table::WakeRecord closing = orchestrator::table::new_orchestrator_wake(context.job_id, kMiseCompleteActor, "");
  closing.result_summary = "secondBank=" + second_bank_display(record.second_bank) + "; wrote " + written->string();
  closing.result = "ok";
  closing.coding_thread_id = context.coding_thread_id;
  sink_wake(context, closing);
  co_return written;
}

}  // namespace quorvex::orchestrator::mise
