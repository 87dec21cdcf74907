#pragma once
// What confines the commands of a host's sessions. Every session is contained: everything its command
// starts ends with it (platform/child_process.h). A session started with a file confinement
// (TerminalLaunchOptions::confinement) is also jailed by the kernel, as far as the host's kernel
// allows (platform/process_jail.h): it writes only beneath its own writable folders and the shared
// ones (the temporary folder and the package managers' caches), and never reads the hidden ones.

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/process_jail.h"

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

// A folder (or file) every confined command may write beneath.
struct SharedWritable {
  std::filesystem::path path;
  bool is_file = false;  // made as an empty file, not a folder, when it is missing
  bool operator==(const SharedWritable&) const = default;
};

struct SessionJail {
  std::shared_ptr<platform::JailProbe> probe;  // what the kernel offers; null: contained only
  std::vector<SharedWritable> shared_writable;  // written beneath by every confined command as well
  std::vector<std::filesystem::path> always_hidden;  // read by no confined command (the app's own folders)
};

// The temporary folder and the package caches beneath `home` (none when it is empty).
std::vector<SharedWritable> shared_writable_folders(const std::filesystem::path& home);

// A session's confinement: its own, with the shared writable folders (a package cache that is missing is
// made first when the folder that would hold it exists) and the always hidden ones.
platform::FileConfinement session_confinement(const SessionJail& jail, const platform::FileConfinement& own);

}  // namespace quorvex::terminal
