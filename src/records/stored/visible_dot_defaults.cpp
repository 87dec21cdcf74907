#include "records/stored/visible_dot_defaults.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<VisibleDotDefaults>& describe(Tag<VisibleDotDefaults>) {
  using R = VisibleDotDefaults;
  static const auto description = RecordDescription<R>("VisibleDotDefaults")
                                      .defaulted("visibleDotFileNames", &R::visible_dot_file_names)
                                      .defaulted("visibleDotFileNamePrefixes", &R::visible_dot_file_name_prefixes)
                                      .defaulted("visibleDotPathPrefixes", &R::visible_dot_path_prefixes);
  return description;
}

Result<VisibleDotDefaults> read_visible_dot_defaults(std::string_view text) {
  return read_from_text<VisibleDotDefaults>(text);
}

}  // namespace quorvex::records::stored
