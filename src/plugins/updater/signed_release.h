#pragma once
// What a package's signature says the package is. minisign's trusted comment,
// which the global signature vouches for, names the package's file and
// version as "name:value" fields separated by tabs or blanks, the form of the
// comment minisign writes itself ("timestamp:<t>\tfile:<name>"):
//
//   minisign -S -m quorvex-0.5.0 -t "file:quorvex-0.5.0 version:0.5.0"
//
// A package is taken only as what it was signed as: the file its address
// names, the version the manifest offers, and newer than the running one, so
// an older signed package cannot be offered again as a new release.

#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::plugins::updater {

// The last segment of a package address's path, percent-decoded
// ("https://host/a/quorvex-0.5.0?x" -> "quorvex-0.5.0").
Result<std::string> package_file_name(std::string_view url);

struct OfferedPackage {
  std::string_view file;             // as package_file_name gives it
  std::string_view version;          // the manifest's version
  std::string_view running_version;  // the version the package would replace
};

// Checks the verified trusted comment against what is offered; the error says
// which field the signature lacks or how it differs.
Status check_signed_release(std::string_view trusted_comment, const OfferedPackage& offered);

}  // namespace quorvex::plugins::updater
