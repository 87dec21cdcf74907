#pragma once
// Opens files and folders beneath a folder so that the opening itself cannot leave it.
//
// The path jail (path_jail.h) decides which folder a path belongs to and which relative path it
// names there. That decision is made on names, and names can change before they are used: a
// folder swapped for a link to somewhere else between the check and the open would take the
// open elsewhere. So every file operation opens the folder once, as a descriptor, and looks the
// relative path up beneath that descriptor without following a symbolic link past it:
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS where the kernel has it, otherwise one
// component at a time with O_NOFOLLOW, following a link only while its target stays beneath the
// folder. The operation is then done on what was opened: fstat and read on the opened file,
// fdopendir on the opened folder, and unlinkat, renameat, mkdirat or an atomic write on the
// descriptor of the opened parent folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "paths/path_jail.h"
#include "support/result.h"

namespace quorvex::paths {

// An owned file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// A descriptor opened beneath a jailed folder, or the errno value that says why there is none.
// EXDEV means the path would leave the folder (through "..", a link, or too many links).
struct OpenedBeneath {
  UniqueFd fd;
  int error = 0;
  bool ok() const { return error == 0; }
};

// The folder that holds a path's last component, opened for reading, and that component.
struct ParentBeneath {
  UniqueFd folder;
  std::string name;
  int error = 0;
  bool ok() const { return error == 0; }
};

// The text of a lookup error: "Path cannot escape the workspace." for EXDEV, else the system's.
std::string beneath_error_text(int error);
// The same as an error, of kind kNotFound for ENOENT (see os_err).
Err beneath_error(int error);

// A folder opened as the root of a jail.
class JailedFolder {
 public:
  // Opens `folder` (links in its own path are followed: it is the folder as it was bound). A
  // missing folder fails with kind kNotFound.
  static Result<JailedFolder> open(const std::filesystem::path& folder,
                                   BeneathLookup lookup = BeneathLookup::Kernel);

  // The entry at `relative` (clean, no ".."; empty for the folder itself) opened with `flags`
  // (O_CLOEXEC added). Links on the way, the last component's included, are followed while they
  // stay beneath the folder.
  OpenedBeneath open_entry(const std::filesystem::path& relative, int flags) const;

  // The folder holding the last component of `relative` (opened O_RDONLY | O_DIRECTORY) and that
  // component's name; the last component itself is not looked at, so a link there stays a link.
  // With `make_missing`, missing folders on the way are created. EINVAL for an empty path.
  ParentBeneath open_parent(const std::filesystem::path& relative, bool make_missing) const;

  // Creates the folder at `relative` and its missing parents; an existing folder is fine, an
  // existing entry of another kind at the end gives EEXIST. Beneath a root that only its owner may
  // enter (the application's data folder) the folders are made with mode 0700, elsewhere as the
  // umask lets them. 0 on success, else the errno value.
  int make_folders(const std::filesystem::path& relative) const;

  int fd() const { return root_.get(); }

 private:
  JailedFolder(UniqueFd root, std::filesystem::path real_root, BeneathLookup lookup)
      : root_(std::move(root)), real_root_(std::move(real_root)), lookup_(lookup) {}

  OpenedBeneath open_by_components(const std::filesystem::path& relative, int flags) const;

  UniqueFd root_;
  std::filesystem::path real_root_;  // where absolute link targets must lead to stay inside
  BeneathLookup lookup_;
};

}  // namespace quorvex::paths
