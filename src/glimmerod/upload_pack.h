#pragma once
// Packs the workspace files the upload keeps (upload_filter.h) into one ZIP
// archive for the analysis service.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorvex::glimmerod {

// Writes the archive at `archive` (made or truncated): one deflate entry per
// kept regular file, in walk order, named by its relative path, dated
// 1980-01-01 00:00 with mode 0644. Fails with one "glimmerod.analyze: ..."
// text: "create zip: ", "walk: ", "open <path>: ", "read <path>: ", "zip start
// <path>: ", "zip write <path>: ", "zip finish: " with the underlying error; a
// text naming the limit when the files to pack exceed `max_bytes` together;
// "no files to analyze after excludes." (the archive then removed) when
// nothing is kept. The folders `withheld` names (rooted paths) are left out.
Status pack_glimmerod_upload(const std::filesystem::path& root, const std::filesystem::path& archive,
                             std::uint64_t max_bytes, const std::vector<std::string>& withheld = {});

}  // namespace quorvex::glimmerod
