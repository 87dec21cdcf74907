#include "records/replies/mise_json.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<MiseJson>& describe(Tag<MiseJson>) {
  static const auto description = RecordDescription<MiseJson>("MiseJson")
                                      .defaulted("user_expects", &MiseJson::user_expects)
                                      .defaulted("ui_work", &MiseJson::ui_work)
                                      .defaulted("files_to_load", &MiseJson::files_to_load);
  return description;
}

Result<MiseJson> read_mise_json(std::string_view arguments) { return read_from_text<MiseJson>(arguments); }

}  // namespace quorvex::records
