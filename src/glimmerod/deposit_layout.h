#pragma once
// Where an analysis of the Glimmerod service leaves its work in a workspace,
// what the deposit folder holds, and the bounds that keep an analysis from
// taking unbounded memory or disk.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvex::glimmerod {

// The deposit folder at the workspace root: replaced by every analysis, kept afterwards.
inline constexpr std::string_view kDepositFolderName = "_glimmerod_blueprints";
inline constexpr std::string_view kOverviewFileName = "OVERVIEW.md";
inline constexpr std::string_view kIndexFileName = "INDEX.md";
// A single blueprint file at the workspace root, removed after every deposit.
inline constexpr std::string_view kSingleBlueprintFileName = "glimmerod-blueprint.md";
// The two archives; each analysis keeps them in a scratch folder of its own.
inline constexpr std::string_view kUploadArchiveName = ".vantor-glimmerod-upload.zip";
inline constexpr std::string_view kBlueprintsArchiveName = ".vantor-glimmerod-blueprints.zip";

// Written as INDEX.md when the blueprints archive brought none.
inline constexpr std::string_view kIndexPlaceholder =
    "# File reports\n\n_(INDEX.md was not present in the blueprint zip.)_\n";

// The largest amounts one analysis handles; crossing one ends it with an error that says which.
struct GlimmerodLimits {
  std::uint64_t upload_bytes = std::uint64_t{128} << 20;           // the packed files, before compression
  std::size_t blueprints_archive_bytes = std::size_t{64} << 20;    // the downloaded blueprints archive
  std::uint64_t blueprint_files_bytes = std::uint64_t{256} << 20;  // the files unpacked from it
};

}  // namespace quorvex::glimmerod
