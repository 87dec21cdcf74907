#include "workspace/ranked_files.h"

#include "records/codec.h"

namespace quorvex::workspace {

const records::RecordDescription<RankedFile>& describe(records::Tag<RankedFile>) {
  using R = RankedFile;
  static const auto description = records::RecordDescription<R>("RankedFile")
                                      .required("path", &R::path)
                                      .optional("lineCount", &R::line_count)
                                      .required("score", &R::score);
  return description;
}

const records::RecordDescription<RankedFiles>& describe(records::Tag<RankedFiles>) {
  using R = RankedFiles;
  static const auto description = records::RecordDescription<R>("RankedFiles")
                                      .required("core", &R::core)
                                      .required("styles", &R::styles)
                                      .required("peripheryCount", &R::periphery_count);
  return description;
}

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
