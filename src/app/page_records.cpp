#include "app/page_records.h"

#include <vector>

#include "agent/tools/edit/edit_approval_ask.h"
#include "commands/command_table.h"
#include "records/page_typescript.h"
#include "workspace/desktop_fs_change.h"

namespace quorvex::app {
namespace {

// Every command of the list, in its order, with the arguments it reads and what it answers.
std::vector<records::PageCommand> page_commands() {
  std::vector<records::PageCommand> out;
  for (const commands::CommandDefinition& command : commands::listed_commands()) {
    records::PageCommand page{std::string(command.name), {}, std::nullopt, command.answer.or_null};
    for (const commands::ArgInfo& arg : command.args()) {
      page.args.push_back(records::PageField{arg.key, arg.schema(),
                                             arg.optional ? records::Presence::kOptional : records::Presence::kRequired});
    }
    if (command.answer.schema != nullptr) page.answer = command.answer.schema();
    out.push_back(std::move(page));
  }
  return out;
}

}  // namespace

std::string page_records_typescript() {
  records::PageTypeScript module("scripts/generate-page-records");
  module.add<tools::EditApprovalAsk>(
      "EditApprovalAsk", "The body of a \"host_turn_file_edit_approval\" request: the edit the window is asked to approve.");
  module.add<workspace::DesktopFsChange>(
      "DesktopFsChange", "The payload of a \"vantor://desktop-fs-change\" event: one change to a bound folder's files.");
  module.add_commands(page_commands());
  return module.text();
}

}  // namespace quorvex::app
