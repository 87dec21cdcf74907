#include "workspace/git_program_settings.h"

namespace quorvex::workspace {
namespace {

// A setting by its section, whether it has a subsection (`*`: any subsection, "": none) and its name.
struct ProgramSetting {
  std::string_view section;
  std::string_view subsection;
  std::string_view name;
};

constexpr ProgramSetting kProgramSettings[] = {
    {"core", "", "fsmonitor"},
    {"core", "", "sshcommand"},
    {"core", "", "pager"},
    {"core", "", "editor"},
    {"core", "", "askpass"},
    {"core", "", "gitproxy"},
    {"core", "", "alternaterefscommand"},
    {"sequence", "", "editor"},
    {"diff", "", "external"},
    {"diff", "*", "command"},
    {"diff", "*", "textconv"},
    {"difftool", "*", "cmd"},
    {"difftool", "*", "path"},
    {"mergetool", "*", "cmd"},
    {"mergetool", "*", "path"},
    {"merge", "*", "driver"},
    {"filter", "*", "clean"},
    {"filter", "*", "smudge"},
    {"filter", "*", "process"},
    {"credential", "", "helper"},
    {"credential", "*", "helper"},
    {"gpg", "", "program"},
    {"gpg", "*", "program"},
    {"gpg", "*", "defaultkeycommand"},
    {"interactive", "", "difffilter"},
    {"remote", "*", "uploadpack"},
    {"remote", "*", "receivepack"},
    {"web", "", "browser"},
    {"browser", "*", "cmd"},
    {"browser", "*", "path"},
    {"man", "*", "cmd"},
    {"man", "*", "path"},
    {"sendemail", "", "smtpserver"},
    {"sendemail", "*", "smtpserver"},
    {"sendemail", "", "tocmd"},
    {"sendemail", "*", "tocmd"},
    {"sendemail", "", "cccmd"},
    {"sendemail", "*", "cccmd"},
    {"sendemail", "", "headercmd"},
    {"uploadpack", "", "packobjectshook"},
    {"trailer", "*", "command"},
    {"trailer", "*", "cmd"},
    {"instaweb", "", "httpd"},
    {"imap", "", "tunnel"},
    {"hook", "*", "command"},
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_operator(char c) { return c == ';' || c == '|' || c == '&' || c == '(' || c == ')' || c == '<' || c == '>'; }
bool is_expanded(char c) { return c == '$' || c == '`' || c == '*' || c == '?' || c == '['; }

// A word of a shell command.
struct ShellWord {
  std::string text;
  bool expanded = false;     // held an unquoted (or double-quoted) expansion
  bool ends_command = false;  // an operator follows it
  bool quoted = false;        // held quotes (a command for a shell, maybe)
};

std::vector<ShellWord> shell_words(std::string_view command) {
  std::vector<ShellWord> words;
  ShellWord word;
  bool in_word = false;
  auto finish = [&](bool ends) {
    if (in_word) words.push_back(std::move(word));
    if (ends && !words.empty()) words.back().ends_command = true;
    word = ShellWord{};
    in_word = false;
  };
  for (std::size_t at = 0; at < command.size(); ++at) {
    const char c = command[at];
    if (is_space(c)) {
      finish(false);
    } else if (is_operator(c)) {
      finish(true);
    } else if (c == '\'') {
      in_word = true;
      word.quoted = true;
      for (++at; at < command.size() && command[at] != '\''; ++at) word.text += command[at];
    } else if (c == '"') {
      in_word = true;
      word.quoted = true;
      for (++at; at < command.size() && command[at] != '"'; ++at) {
        if (command[at] == '\\' && at + 1 < command.size()) ++at;
        else if (command[at] == '$' || command[at] == '`') word.expanded = true;
        word.text += command[at];
      }
    } else if (c == '\\' && at + 1 < command.size()) {
      in_word = true;
      word.text += command[++at];
    } else {
      in_word = true;
      if (is_expanded(c)) word.expanded = true;
      word.text += c;
    }
  }
  finish(true);
  return words;
}

bool is_assignment(const std::string& word) {
  const std::size_t equals = word.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    const char c = word[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

void gather(std::string_view command, int depth, std::vector<CommandWord>& out) {
  bool first = true;
  for (const ShellWord& word : shell_words(command)) {
    // Assignments before a command's program are its environment, not files.
    if (first && !word.quoted && is_assignment(word.text)) {
      if (word.ends_command) first = true;
      continue;
    }
    const bool program = first;
    first = word.ends_command;
    if (word.text.empty()) continue;
    // A quoted word with spaces may be a path so named or a command handed to a shell (`sh -c '…'`),
    // whose words are its own: both are taken, a command with operators or expansions only as one.
    if (word.quoted && depth < 2 && word.text.find_first_of(" \t") != std::string::npos) {
      gather(word.text, depth + 1, out);
      if (word.text.find_first_of(";|&<>()$`") != std::string::npos) continue;
    }
    if (word.expanded) continue;
    std::string text = word.text;
    if (!program && text.starts_with("-")) {
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos) continue;
      text = text.substr(equals + 1);
    } else if (!program && is_assignment(text)) {
      text = text.substr(text.find('=') + 1);
    }
    if (text.empty()) continue;
    if (program && text.find('/') == std::string::npos) continue;
    out.push_back({std::move(text), program});
  }
}

}  // namespace

bool is_git_program_setting(std::string_view section, const std::optional<std::string>& subsection,
                            std::string_view name, std::string_view value) {
  if (section == "alias" && !subsection) return value.starts_with("!");
  if (section == "pager" && !subsection) return true;
  if (section == "submodule" && name == "update") return value.starts_with("!");
  for (const ProgramSetting& setting : kProgramSettings) {
    if (setting.section != section || setting.name != name) continue;
    if (setting.subsection == "*" ? subsection.has_value() : !subsection.has_value()) return true;
  }
  return false;
}

std::vector<CommandWord> command_file_words(std::string_view command) {
  if (command.starts_with("!")) command.remove_prefix(1);
  std::vector<CommandWord> words;
  gather(command, 0, words);
  return words;
}

}  // namespace quorvex::workspace
