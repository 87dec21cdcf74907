#include "agent/tools/terminal/terminal_confinement.h"

#include <system_error>

#include "paths/policy_path.h"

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

}  // namespace

platform::FileConfinement chat_terminal_confinement(const records::ChatBinding& binding, const ports::AppPaths& app,
                                                    workspace::AiFilePolicyMemory* policies) {
  platform::FileConfinement files;
  std::vector<const records::BoundFolder*> folders{&binding.main};
  for (const records::BoundFolder& attached : binding.attached) folders.push_back(&attached);
  for (const records::BoundFolder* bound : folders) {
    if (bound->folder.empty()) continue;
    const fs::path folder(bound->folder);
    (bound->is_writable ? files.writable : files.read_only).push_back(folder);
    add_policy_paths(folder, workspace::load_ai_file_policy(app, folder, policies), files);
  }
  return files;
}

platform::FileConfinement chat_terminal_confinement(const ChatConfinementSource& source) {
  return chat_terminal_confinement(source.binding, source.app, source.policies.get());
}

void announce_unconfined_terminal(terminal::TerminalHost& host, const std::shared_ptr<ports::EventSink>& events,
                                  const std::optional<std::string>& window_label) {
  if (!events || !host.take_unconfined_notice()) return;
  const Json payload{{"text", std::string(kUnconfinedTerminalNotice)}};
  if (window_label) {
    (void)events->emit_to(*window_label, std::string(kTerminalJailNoticeEvent), payload);
  } else {
    (void)events->emit(std::string(kTerminalJailNoticeEvent), payload);
  }
}

}  // namespace quorvex::tools
