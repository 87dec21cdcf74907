#include "agent/tools/read_files/read_files_observation.h"

namespace quorvex::tools {

const records::RecordDescription<ReadFilesObservation>& describe(records::Tag<ReadFilesObservation>) {
  using R = ReadFilesObservation;
  static const auto description = records::RecordDescription<R>("ReadFilesObservation")
                                      .required("kind", &R::kind)
                                      .required("source", &R::source)
                                      .required("summary", &R::summary)
                                      .required("blocks", &R::blocks)
                                      .required("contextBlocks", &R::context_blocks)
                                      .required("inspections", &R::inspections)
                                      .required("matchCount", &R::match_count)
                                      .required("missCount", &R::miss_count)
                                      .required("missPaths", &R::miss_paths)
                                      .required("noProgress", &R::no_progress);
  return description;
}

}  // namespace quorvex::tools
