#include "records/replies/mise_arguments.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<MiseArguments>& describe(Tag<MiseArguments>) {
  static const auto description = RecordDescription<MiseArguments>("MiseJson")
                                      .defaulted("user_expects", &MiseArguments::user_expects)
                                      .defaulted("ui_work", &MiseArguments::ui_work)
                                      .defaulted("files_to_load", &MiseArguments::files_to_load);
  return description;
}

Result<MiseArguments> read_mise_json(std::string_view arguments) { return read_from_text<MiseArguments>(arguments); }

}  // namespace quorvex::records
