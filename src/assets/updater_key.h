#pragma once
// The public key release manifests are checked against: the base64 text of a
// minisign public key file, fixed at build time from config/updater.pub.
// Empty when the build carries no key; then no update is accepted.

#include <string_view>

namespace quorvex::assets {

std::string_view updater_public_key();

}  // namespace quorvex::assets
