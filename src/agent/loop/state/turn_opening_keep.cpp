#include "agent/loop/state/turn_opening_keep.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

namespace quorvex::host_turn {
namespace {

// A file changed this recently may change again within the same tick of the file system's clock, leaving
// its times as they were: its status does not yet tell its text apart.
constexpr std::chrono::seconds kSettledAfter{2};

struct Stamp {
  std::string text;
  bool settled = true;  // every time it holds is older than kSettledAfter
};

void stamp_status(Stamp& stamp, const struct stat& status, std::chrono::system_clock::time_point now) {
  stamp.text += std::to_string(status.st_mode) + ":" + std::to_string(status.st_ino) + ":" +
                std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
                std::to_string(status.st_ctim.tv_nsec);
  const auto latest = std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec);
  if (std::chrono::system_clock::from_time_t(latest) + kSettledAfter >= now) stamp.settled = false;
}

// How the files stand: for each, its kind, inode, size and change times as the file (and a link in its
// place) have them, or that it is missing; then the folder's tree generation (none without `generations`).
Stamp stamp_of(workspace::TreeGenerations* generations, const std::string& root,
               const std::vector<std::filesystem::path>& looked_at, std::chrono::system_clock::time_point now) {
  Stamp stamp;
  for (const std::filesystem::path& path : looked_at) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      stamp.text += "none;";
      continue;
    }
    stamp_status(stamp, status, now);
    if (S_ISLNK(status.st_mode)) {
      stamp.text += ">";
      if (::stat(path.c_str(), &status) == 0) {
        stamp_status(stamp, status, now);
      } else {
        stamp.text += "none";
      }
    }
    stamp.text += ";";
  }
  stamp.text += generations ? std::to_string(generations->get(std::filesystem::path(root))) : std::string("-");
  return stamp;
}

}  // namespace

turn::TurnOpeningInput kept_or_read_opening(std::optional<TurnOpeningKeep>& kept,
                                            workspace::TreeGenerations* generations, const std::string& root,
                                            const std::optional<records::ChatBinding>& binding, const OpeningRead& read,
                                            std::chrono::system_clock::time_point now) {
  // The status of the files the last read looked at, taken before they are read again: a change after it
  // gives another stamp at the next seating.
  std::optional<Stamp> before;
  if (kept && kept->binding != binding) kept.reset();
  if (kept) {
    before = stamp_of(generations, root, kept->looked_at, now);
    if (!kept->stamp.empty() && before->text == kept->stamp) return kept->input;
  }
  turn::OpeningReads reads;
  turn::TurnOpeningInput input = read(&reads);
  if (!reads.complete) {
    kept.reset();
    return input;
  }
  // The first read tells which files to stamp; the input is held once a read looked at the same files as
  // the stamp before it did, and their times have settled.
  const bool holds = before && before->settled && kept->looked_at == reads.looked_at;
  kept = TurnOpeningKeep{holds ? std::move(before->text) : std::string(), std::move(reads.looked_at), binding, input};
  return input;
}

}  // namespace quorvex::host_turn
