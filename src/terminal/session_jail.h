#pragma once
// What confines the commands of a host's sessions. Every session is contained: everything its command
// starts ends with it (platform/child_process.h). A session started with a file confinement
// (TerminalLaunchOptions::confinement) is also jailed by the kernel, as far as the host's kernel
// allows (platform/process_jail.h): it writes only beneath its own writable folders and the jail's
// (the temporary folder and the package managers' caches), and never reads the hidden ones.
//
// The jail's writable folders, the temporary folder and every package cache (npm's content cache
// with the rest: a command that writes both an entry and its hash could hand the user's own npm a
// package of its making), are the chat's own: where the kernel offers mount namespaces, each chat's
// commands see a folder of the chat's in their place (its files last across the chat's commands and
// are seen by no other chat), so nothing a command leaves there reaches the user's own session (a
// socket in the temporary folder) or runs when the user's tools use their caches later. Where only
// Landlock is there, the system's own folders stand in their place. A folder marked shared would be
// the system's own for every command.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/process_jail.h"
#include "support/result.h"
#include "terminal/private_folder_root.h"

namespace quorvex::terminal {

// The temporary folder confined commands write to, as the shell path policy lets them name it.
inline constexpr std::string_view kJailTemporaryFolder = "/tmp";

// The package managers' own cache folders, beneath the home folder: npm (and npx), pip, uv, Poetry,
// Go's build and module caches, Cargo's registry and git sources, Yarn (classic and Berry), pnpm's
// store and cache, Bun, Deno, Maven, Gradle and node-gyp; and the lock files Cargo keeps beside its
// registry (without them it refuses to fetch).
inline constexpr std::array<std::string_view, 17> kPackageCacheFolders = {
    ".npm",           ".cache/pip",        ".cache/uv",   ".cache/pypoetry", ".cache/go-build",
    "go/pkg/mod",     ".cargo/registry",   ".cargo/git",  ".cache/yarn",     ".yarn/berry/cache",
    ".local/share/pnpm/store", ".cache/pnpm", ".bun/install/cache", ".cache/deno", ".m2/repository",
    ".gradle/caches", ".cache/node-gyp"};

inline constexpr std::array<std::string_view, 3> kPackageCacheFiles = {
    ".cargo/.package-cache", ".cargo/.package-cache-mutate", ".cargo/.global-cache"};

// Whose a jail's writable folder is: the system's own, written by every confined command, or the
// chat's, each chat's commands seeing one of its own in its place.
enum class JailShare { shared, chat };

// A folder (or file) every confined command may write beneath.
struct JailWritable {
  std::filesystem::path path;
  bool is_file = false;  // made as an empty file, not a folder, when it is missing
  JailShare share = JailShare::shared;
  bool operator==(const JailWritable&) const = default;
};

struct SessionJail {
  std::shared_ptr<platform::JailProbe> probe;  // what the kernel offers; null: contained only
  std::vector<JailWritable> writable;          // written beneath by every confined command as well
  std::vector<std::filesystem::path> always_hidden;  // read by no confined command (the app's own folders)
  // Where the chats' own folders are made; null: the system's stand in their place.
  std::shared_ptr<PrivateFolderRoot> private_root;
};

// The temporary folder and the package caches beneath `home` (none when it is empty).
std::vector<JailWritable> jail_writable_folders(const std::filesystem::path& home);

// A session's confinement: its own, with the jail's writable folders (a package cache that is missing
// is made first when the folder that would hold it exists) and the always hidden ones. With the chat's
// own folder, each of the chat's writable folders is a substitute there (at the folder's path beneath
// it, made when missing); without, it is the system's. Fails with the system's reason when the chat's
// folder cannot be filled.
Result<platform::FileConfinement> session_confinement(const SessionJail& jail, const platform::FileConfinement& own,
                                                      const std::optional<std::filesystem::path>& chat_folder);

}  // namespace quorvex::terminal
