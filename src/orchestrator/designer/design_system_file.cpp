#include "orchestrator/designer/design_system_file.h"

#include <filesystem>

#include "agent/turn/prompt/design_stance.h"
#include "orchestrator/designer/designer_texts.h"
#include "support/files.h"
#include "support/text.h"

namespace quorvex::orchestrator::designer {
namespace {

std::filesystem::path design_system_path(std::string_view project_folder) {
  return std::filesystem::path(std::string(project_folder)) / std::string(kDesignSystemFileName);
}

}  // namespace

std::string read_design_system_md(std::string_view project_folder) {
  Result<std::string> text = read_text_file(design_system_path(project_folder));
  if (!text.ok()) return {};
  return std::move(text).value();
}

Status write_design_system_md(std::string_view project_folder, std::string_view text) {
  return write_file_atomic(design_system_path(project_folder), text);
}

std::string merge_design_stance(std::string_view design_text, std::string_view stance) {
  return turn::compose_design_system_text(design_text, stance);
}

}  // namespace quorvex::orchestrator::designer
