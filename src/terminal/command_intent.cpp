#include "terminal/command_intent.h"

#include <algorithm>
#include <array>

#include "support/text.h"
#include "support/text_clip.h"
#include "support/text_split.h"

namespace quorvex::terminal {
namespace {

constexpr std::array<std::string_view, 32> kVerificationTexts = {
    "npm run build",  "npm run test",  "npm run lint",  "npm run typecheck",  "npm run type-check",
    "pnpm run build", "pnpm run test", "pnpm run lint", "pnpm run typecheck", "pnpm build",
    "pnpm test",      "pnpm lint",     "yarn build",    "yarn test",          "yarn lint",
    "bun run build",  "bun run test",  "bun run lint",  "tsc --noemit",       "tsc -b",
    "tsc --build",    "npx tsc",       "vite build",    "next build",         "astro build",
    "eslint",         "pytest",        "go test",       "cargo test",         "cargo build",
    "cargo check",    "deno check",
};

constexpr std::array<std::string_view, 9> kInstallTexts = {
    "npm install", "npm ci",       "pnpm install",     "yarn install",   "bun install",
    "pip install", "pip3 install", "composer install", "bundle install",
};

constexpr std::array<std::string_view, 12> kDeployTexts = {
    "firebase deploy", "vercel deploy",     "netlify deploy",  "wrangler deploy",
    "gcloud deploy",   "gcloud run deploy", "npm run deploy",  "pnpm deploy",
    "pnpm run deploy", "yarn deploy",       "yarn run deploy", "bun run deploy",
};

constexpr std::array<std::string_view, 12> kDevServerTexts = {
    "npm run dev",
    "pnpm dev",
    "pnpm run dev",
    "yarn dev",
    "yarn run dev",
    "bun dev",
    "bun run dev",
    "next dev",
    "python3 -m http.server",
    "python -m http.server",
    "docker compose up",
    "next start",
};

constexpr std::array<std::string_view, 6> kServingScripts = {"dev",   "serve",   "start",
                                                             "watch", "preview", "storybook"};
constexpr std::array<std::string_view, 7> kCheckingScripts = {"lint",   "test",      "build",     "check",
                                                              "deploy", "typecheck", "type-check"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

bool equals_ascii_case_insensitive(std::string_view word, std::string_view lower) {
  return ascii_lower(word) == lower;
}

// The script-table row of a script word, or nothing.
std::optional<PackageScript> script_row(std::string_view program, std::string_view script_word,
                                        bool run_form) {
  std::string script = ascii_lower(trim_white_space(script_word));
  if (script.empty() || script.front() == '-') return std::nullopt;
  bool serves = is_one_of(script, kServingScripts);
  if (!serves && !is_one_of(script, kCheckingScripts)) return std::nullopt;
  return PackageScript{std::string(program), std::move(script), run_form, serves};
}

std::string program_of(std::string_view word) { return ascii_lower(last_path_component(word)); }

}  // namespace

std::string_view intent_text(TerminalIntent intent) {
  switch (intent) {
    case TerminalIntent::run_app: return "run_app";
    case TerminalIntent::prepare_project: return "prepare_project";
    case TerminalIntent::deploy_app: return "deploy_app";
    case TerminalIntent::verify_project: return "verify_project";
    case TerminalIntent::terminal_command: return "terminal_command";
    case TerminalIntent::quality_gate: return "quality_gate";
    case TerminalIntent::prepare_and_verify_project: return "prepare_and_verify_project";
  }
  return "terminal_command";
}

bool is_verification_intent(TerminalIntent intent) { return is_verification_intent(intent_text(intent)); }

bool is_verification_intent(std::string_view intent) {
  return intent == "quality_gate" || intent == "verify_project" || intent == "prepare_project" ||
         intent == "prepare_and_verify_project";
}

std::string lower_for_matching(std::string_view command) {
  std::string out;
  out.reserve(command.size());
  for (std::size_t pos = 0; pos < command.size();) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8_at(command, pos, code_point);
    if (length == 0) {
      out += command[pos++];
      continue;
    }
    if (code_point < 0x80) {
      out +=
          static_cast<char>(code_point >= 'A' && code_point <= 'Z' ? code_point + ('a' - 'A') : code_point);
    } else if (code_point == 0x212A) {  // KELVIN SIGN
      out += 'k';
    } else if (code_point == 0x0130) {  // LATIN CAPITAL LETTER I WITH DOT ABOVE
      out += "i\xCC\x87";
    } else {
      out.append(command.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

std::string_view last_path_component(std::string_view word) {
  std::size_t cut = word.find_last_of("/\\");
  return cut == std::string_view::npos ? word : word.substr(cut + 1);
}

std::vector<std::string_view> split_command_words(std::string_view command) {
  std::vector<std::string_view> words = split_white_space_words(command);
  std::erase_if(words, [](std::string_view word) {
    return word.size() >= 2 && (word.substr(0, 2) == "1>" || word.substr(0, 2) == "2>");
  });
  return words;
}

bool has_tsc_build_flag(const std::vector<std::string_view>& argument_words) {
  return std::any_of(argument_words.begin(), argument_words.end(), [](std::string_view word) {
    std::string lower = ascii_lower(word);
    return lower == "-b" || lower == "--build" || lower == "--noemit";
  });
}

std::string_view primary_command_segment(std::string_view command) {
  std::string_view text = trim_white_space(command);
  while (character_count(text) >= 3 && (text[0] == 'c' || text[0] == 'C') &&
         (text[1] == 'd' || text[1] == 'D') && (text[2] == ' ' || text[2] == '\t')) {
    std::size_t and_and = text.find("&&");
    if (and_and == std::string_view::npos) break;
    text = trim_white_space(text.substr(and_and + 2));
    if (text.empty()) return text;
  }
  auto is_bar = [&](std::size_t i) { return i < text.size() && text[i] == '|'; };
  if (is_bar(0) && !is_bar(1)) return text.substr(0, 0);
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '|' || is_bar(i + 1) || is_bar(i - 1) || text[i - 1] == '>') continue;
    return trim_white_space(text.substr(0, i));
  }
  return text;
}

std::optional<PackageScript> parse_package_script(std::string_view command) {
  std::string_view segment = primary_command_segment(command);
  if (segment.empty() || contains(segment, "`") || contains(segment, "$(")) return std::nullopt;

  std::vector<std::string_view> words = split_command_words(segment);
  std::size_t first = 0;
  while (first < words.size() && contains(words[first], "=") && words[first].front() != '-') ++first;
  if (first == words.size()) return std::nullopt;
  if (words[first] == "env") {
    ++first;
    while (first < words.size() && (words[first].front() == '-' || contains(words[first], "="))) ++first;
    if (first == words.size()) return std::nullopt;
  }

  std::string program = program_of(words[first]);
  if (program == "corepack") {
    ++first;
    if (first == words.size()) return std::nullopt;
    program = program_of(words[first]);
  }
  std::size_t arguments_from = first + 1;
  if (program == "npx" && first + 1 < words.size()) {
    program = program_of(words[first + 1]);
    arguments_from = first + 2;
  }
  std::vector<std::string_view> arguments(words.begin() + static_cast<std::ptrdiff_t>(arguments_from),
                                          words.end());

  if (program == "vite" || program == "next" || program == "astro") {
    if (arguments.empty() || !equals_ascii_case_insensitive(arguments[0], "build")) return std::nullopt;
    return PackageScript{program, "build", false, false};
  }
  if (program == "tsc") {
    if (!has_tsc_build_flag(arguments)) return std::nullopt;
    return PackageScript{program, "typecheck", false, false};
  }
  if (program == "bun" && !arguments.empty() && equals_ascii_case_insensitive(arguments[0], "build")) {
    return PackageScript{program, "build", false, false};
  }
  if (program == "npm" || program == "pnpm" || program == "yarn" || program == "bun") {
    if (!arguments.empty() && (arguments[0] == "run" || arguments[0] == "run-script")) {
      return script_row(program, arguments.size() > 1 ? arguments[1] : std::string_view(), true);
    }
    return script_row(program, arguments.empty() ? std::string_view() : arguments[0], false);
  }
  if (program == "deno") {
    if (arguments.size() < 2 || arguments[0] != "task") return std::nullopt;
    return script_row(program, arguments[1], true);
  }
  return std::nullopt;
}

TerminalIntent classify_terminal_intent(std::string_view command) {
  if (std::optional<PackageScript> script = parse_package_script(command)) {
    if (script->script == "deploy") return TerminalIntent::deploy_app;
    return script->serves ? TerminalIntent::run_app : TerminalIntent::verify_project;
  }
  std::string lower = lower_for_matching(command);
  if (contains_any(lower, kVerificationTexts)) return TerminalIntent::verify_project;
  if (contains_any(lower, kInstallTexts)) return TerminalIntent::prepare_project;
  if (is_run_app_command(command)) return TerminalIntent::run_app;
  if (contains_any(lower, kDeployTexts)) return TerminalIntent::deploy_app;
  return TerminalIntent::terminal_command;
}

bool is_vite_dev_command(std::string_view lowercased_command) {
  std::string_view text = lowercased_command;
  bool names_vite = contains(text, "npx vite") || contains(text, "npm exec vite") || contains(text, " vite ");
  return names_vite && !contains(text, "vite build") && !contains(text, "create vite");
}

bool is_dev_server_command(std::string_view command) {
  std::string lower = lower_for_matching(command);
  return contains_any(lower, kDevServerTexts) || is_vite_dev_command(lower);
}

bool is_run_app_command(std::string_view command) {
  if (is_dev_server_command(command)) return true;
  std::string lower = lower_for_matching(command);
  return contains(lower, " run preview") || contains(lower, " run start");
}

bool is_build_command(std::string_view command) {
  if (std::optional<PackageScript> script = parse_package_script(command)) {
    return !script->serves && script->script == "build";
  }
  return contains(ascii_lower(command), "cargo build");
}

std::string canonical_terminal_command(std::string_view command) {
  if (std::optional<PackageScript> script = parse_package_script(command)) {
    if (script->program == "tsc") return "tsc --noEmit";
    return script->run_form ? script->program + " run " + script->script
                            : script->program + " " + script->script;
  }
  std::string_view segment = primary_command_segment(command);
  return std::string(segment.empty() ? trim_white_space(command) : segment);
}

}  // namespace quorvex::terminal
