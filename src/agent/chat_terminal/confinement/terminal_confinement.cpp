#include "agent/chat_terminal/confinement/terminal_confinement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "lanes/lane_reads.h"
#include "lanes/written_folders.h"
#include "paths/policy_path.h"
#include "records/record_json.h"
#include "workspace/git_code_paths.h"

namespace quorvex::tools {

namespace fs = std::filesystem;

namespace {

// The policy entry as a path beneath the folder (entries are folder-relative; ".." never leaves it).
fs::path entry_path(const fs::path& folder, std::string_view entry) {
  const std::string normal = paths::normalize_policy_path(entry);
  if (normal.empty() || normal == "/") return {};
  return folder / normal.substr(1);
}

void add_policy_paths(const fs::path& folder, const workspace::AiFilePolicyRead& policy,
                      platform::FileConfinement& files) {
  if (policy.hides_everything) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      files.hidden.push_back(entry->path());
    }
    return;
  }
  for (const std::string& hidden : policy.policy.hidden_paths) {
    if (fs::path path = entry_path(folder, hidden); !path.empty()) files.hidden.push_back(std::move(path));
  }
  for (const std::string& blocked : policy.policy.edit_blocked_paths) {
    if (fs::path path = entry_path(folder, blocked); !path.empty()) files.read_only.push_back(std::move(path));
  }
}

// `path` lies in (or is) one of the folders.
bool lies_in(const fs::path& path, const std::vector<fs::path>& folders) {
  std::error_code error;
  const fs::path inner = fs::weakly_canonical(path, error);
  for (const fs::path& folder : folders) {
    const fs::path outer = fs::weakly_canonical(folder, error);
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    if (o == outer.end()) return true;
  }
  return false;
}

// Makes the file holding `text` where nothing is (a link of a running command's making included: it
// is not followed), then keeps it from the command when it is a regular file.
void make_kept_file(const fs::path& missing, std::string_view text, platform::FileConfinement& files) {
  std::error_code error;
  fs::create_directories(missing.parent_path(), error);
  const int fd = ::open(missing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
  }
  if (fs::is_regular_file(fs::symlink_status(missing, error))) files.read_only.push_back(missing);
}

// What of the folder's repositories would make git run a program later stays unwritable where the
// command could write it; a missing hooks folder or configuration file there is made first (empty),
// and a missing file a setting hands to a program as a placeholder that program fails on, so none can
// be planted.
void add_git_code_paths(const fs::path& folder, const workspace::GitUserFiles& user, platform::FileConfinement& files) {
  const workspace::GitCodePaths found = workspace::git_code_paths(folder, user);
  for (const fs::path& missing : found.missing_folders) {
    if (!lies_in(missing, files.writable)) continue;
    std::error_code error;
    if (fs::create_directories(missing, error) || fs::is_directory(missing, error)) files.read_only.push_back(missing);
  }
  for (const fs::path& missing : found.missing_files) {
    if (lies_in(missing, files.writable)) make_kept_file(missing, "", files);
  }
  for (const fs::path& missing : found.missing_handed) {
    if (lies_in(missing, files.writable)) make_kept_file(missing, workspace::git_handed_placeholder_text(), files);
  }
  for (const fs::path& path : found.files) {
    if (lies_in(path, files.writable)) files.read_only.push_back(path);
  }
  for (const fs::path& path : found.absent_files) {
    if (lies_in(path, files.writable)) files.kept_absent.push_back(path);
  }
}

std::vector<const records::BoundFolder*> bound_folders_of(const records::ChatBinding& binding) {
  std::vector<const records::BoundFolder*> folders{&binding.main};
  for (const records::BoundFolder& attached : binding.attached) folders.push_back(&attached);
  return folders;
}

// The bound folders (writable as bound, or every one read-only) and what their policies hide or block.
platform::FileConfinement bound_folder_confinement(const records::ChatBinding& binding, const ports::AppPaths& app,
                                                   workspace::AiFilePolicyMemory* policies, bool all_read_only) {
  platform::FileConfinement files;
  for (const records::BoundFolder* bound : bound_folders_of(binding)) {
    if (bound->folder.empty()) continue;
    const fs::path folder(bound->folder);
    (bound->is_writable && !all_read_only ? files.writable : files.read_only).push_back(folder);
    add_policy_paths(folder, workspace::load_ai_file_policy(app, folder, policies), files);
  }
  return files;
}

}  // namespace

platform::FileConfinement chat_terminal_confinement(const records::ChatBinding& binding, const ports::AppPaths& app,
                                                    workspace::AiFilePolicyMemory* policies) {
  platform::FileConfinement files = bound_folder_confinement(binding, app, policies, false);
  for (const records::BoundFolder* bound : bound_folders_of(binding)) {
    if (!bound->folder.empty()) add_git_code_paths(fs::path(bound->folder), workspace::git_user_files(app), files);
  }
  return files;
}

platform::FileConfinement chat_terminal_confinement(const ChatConfinementSource& source) {
  return chat_terminal_confinement(source.binding, source.app, source.policies.get());
}

platform::FileConfinement chat_check_confinement(const ChatConfinementSource& source) {
  // Nothing is writable: no repository's settings need keeping.
  return bound_folder_confinement(source.binding, source.app, source.policies.get(), true);
}

namespace {

// The writable bound folders of every chat, and every folder bound writable before (unbound since,
// or taken up by another folder): what an agent left there while it could write it is still there.
void add_bound_writable_folders(lanes::ChatLaneHost& lanes, std::vector<fs::path>& folders) {
  for (const records::ChatBinding& binding : lanes::all_chat_bindings(lanes.lanes())) {
    if (binding.main.is_writable && !binding.main.folder.empty()) folders.emplace_back(binding.main.folder);
    for (const records::BoundFolder& attached : binding.attached) {
      if (attached.is_writable && !attached.folder.empty()) folders.emplace_back(attached.folder);
    }
  }
  for (fs::path& written : lanes::written_folders(lanes.lanes())) folders.push_back(std::move(written));
}

}  // namespace

std::vector<fs::path> agent_writable_folders(lanes::ChatLaneHost& lanes, const terminal::TerminalHost& host) {
  std::vector<fs::path> folders = host.jail_writable_folders();
  add_bound_writable_folders(lanes, folders);
  return folders;
}

std::vector<fs::path> agent_writable_folders(lanes::ChatLaneHost& lanes) {
  std::vector<fs::path> folders;
  add_bound_writable_folders(lanes, folders);
  return folders;
}

void confine_to_chat(terminal::TerminalLaunchOptions& options, const records::ChatBinding& binding,
                     const ports::AppPaths& app, workspace::AiFilePolicyMemory* policies) {
  options.confinement = chat_terminal_confinement(binding, app, policies);
  options.bound_folders.clear();
  if (!binding.main.folder.empty()) options.bound_folders.emplace_back(binding.main.folder);
  for (const records::BoundFolder& attached : binding.attached) {
    if (!attached.folder.empty()) options.bound_folders.emplace_back(attached.folder);
  }
}

void confine_to_chat(terminal::TerminalLaunchOptions& options, const ChatConfinementSource& source) {
  confine_to_chat(options, source.binding, source.app, source.policies.get());
}

std::string policy_change_stop_notice(const fs::path& folder) {
  return "[Stopped: the AI file policy of " + folder.string() +
         " changed while this command ran. Run it again to run it under the new policy.]";
}

std::size_t stop_commands_of_changed_policy(WindowTerminalHosts& hosts, const fs::path& folder,
                                            const workspace::AiFilePolicyRead& before,
                                            const workspace::AiFilePolicy& after) {
  if (!workspace::policy_narrows(before, after)) return 0;
  const std::string notice = policy_change_stop_notice(folder);
  std::size_t stopped = 0;
  for (const auto& host : hosts.all()) stopped += host->stop_sessions_bound_to(folder, notice);
  return stopped;
}

const records::RecordDescription<TerminalJailNotice>& describe(records::Tag<TerminalJailNotice>) {
  static const auto description =
      records::RecordDescription<TerminalJailNotice>("TerminalJailNotice").required("text", &TerminalJailNotice::text);
  return description;
}

void announce_unconfined_terminal(terminal::TerminalHost& host, const std::shared_ptr<ports::EventSink>& events,
                                  const std::optional<std::string>& window_label) {
  if (!events || !host.take_unconfined_notice()) return;
  const Json payload = records::to_json_value(TerminalJailNotice{std::string(kUnconfinedTerminalNotice)});
  if (window_label) {
    (void)events->emit_to(*window_label, std::string(kTerminalJailNoticeEvent), payload);
  } else {
    (void)events->emit(std::string(kTerminalJailNoticeEvent), payload);
  }
}

}  // namespace quorvex::tools
