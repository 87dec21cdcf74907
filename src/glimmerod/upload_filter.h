#pragma once
// Which workspace files travel to the analysis service: never hidden files or
// folders (a name starting with "."), never key or credential files, never a
// path the workspace ignores (the built-in ignored names and its ".gitignore"
// files), and never the analysis' own deposit or archives.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "support/result.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::glimmerod {

// True for a file name that marks a key or a credential (ASCII letters in any
// case): the extensions .pem, .key, .p12, .pfx, .jks, .keystore, .ppk, .kdbx,
// .asc and .gpg; names starting with id_rsa, id_dsa, id_ecdsa or id_ed25519;
// credentials.json, client_secret*.json, service-account*.json; and .env*,
// .npmrc, .netrc, .pypirc, .pgpass, .git-credentials and .htpasswd.
bool is_credential_file_name(std::string_view name);

// Whether the upload keeps one path relative to the workspace root ("/"
// separators, leading "/" ignored); the root itself (an empty path) is kept.
// A folder that is not kept hides everything below it.
bool keeps_upload_path(const workspace::WorkspaceIgnore& ignore, std::string_view relative_path,
                       bool is_folder);

// One entry of the walk that the upload keeps.
struct UploadWalkEntry {
  std::filesystem::path path;    // below the root
  std::string relative;          // relative to the root: "/" separators, bad UTF-8 as U+FFFD
  bool is_regular_file = false;  // by the entry itself: a link is never one
};

// Walks the tree below `root` depth first, a folder's entries in the order the
// file system lists them, without following links, and hands `visit` every
// entry the upload keeps; a folder that is not kept is not entered. Each
// folder's own ".gitignore" applies below it. A walk error ("walk: " + the
// system's text) or an error of `visit` ends the walk with that error. The folders `withheld` names
// (rooted paths: "/data/Quorvex") are not entered.
Status walk_upload_tree(const std::filesystem::path& root, const std::vector<std::string>& withheld,
                        const std::function<Status(const UploadWalkEntry&)>& visit);

}  // namespace quorvex::glimmerod
