#include "workspace/file_tree.h"

#include "records/codec.h"

namespace quorvex::workspace {

const records::RecordDescription<FileTreeNode>& describe(records::Tag<FileTreeNode>) {
  using R = FileTreeNode;
  static const auto description = records::RecordDescription<R>("FileTreeNode")
                                      .required("name", &R::name)
                                      .required("kind", &R::kind)
                                      .offered_enum({"file", "directory"})
                                      .required("path", &R::path)
                                      .required("status", &R::status)
                                      .offered_enum({"unmodified", "added", "modified", "deleted"})
                                      .optional("lastModifiedBy", &R::last_modified_by)
                                      .offered_enum({"human", "bot"})
                                      .optional("lastModifiedAt", &R::last_modified_at)
                                      .optional("lineCount", &R::line_count)
                                      .optional("fileCount", &R::file_count)
                                      .optional("size", &R::size)
                                      .optional("mtimeMs", &R::mtime_ms)
                                      .optional("children", &R::children);
  return description;
}

const records::RecordDescription<LargestFileEntry>& describe(records::Tag<LargestFileEntry>) {
  using R = LargestFileEntry;
  static const auto description = records::RecordDescription<R>("LargestFileEntry")
                                      .required("path", &R::path)
                                      .required("size", &R::size)
                                      .optional("lineCount", &R::line_count)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<FileTreeResult>& describe(records::Tag<FileTreeResult>) {
  using R = FileTreeResult;
  static const auto description = records::RecordDescription<R>("FileTreeResult")
                                      .required("tree", &R::tree)
                                      .required("largestFiles", &R::largest_files)
                                      .required("rootFileCount", &R::root_file_count);
  return description;
}

}  // namespace quorvex::workspace
