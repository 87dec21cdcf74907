#include "workspace/ranked_files.h"

namespace quorvex::workspace {

OrderedJson ranked_file_json(const RankedFile& file) {
  OrderedJson out = OrderedJson::object();
  out["path"] = file.path;
  out["lineCount"] = file.line_count ? OrderedJson(*file.line_count) : OrderedJson(nullptr);
  out["score"] = file.score;
  return out;
}

OrderedJson ranked_files_json(const RankedFiles& files) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, list] : {std::pair{"core", &files.core}, std::pair{"styles", &files.styles}}) {
    OrderedJson entries = OrderedJson::array();
    for (const RankedFile& file : *list) entries.push_back(ranked_file_json(file));
    out[key] = std::move(entries);
  }
  out["peripheryCount"] = files.periphery_count;
  return out;
}

}  // namespace quorvex::workspace
