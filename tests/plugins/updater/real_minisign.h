#pragma once
// minisign itself (Debian's minisign 0.11, /usr/bin/minisign), as the maker
// signs releases with it: a key pair without a password in a folder of the
// test's own, and signatures of files written there.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quorvex::plugins::updater::test {

inline constexpr const char* kMinisignProgram = "/usr/bin/minisign";

class RealMinisign {
 public:
  RealMinisign() {
    if (!std::filesystem::exists(kMinisignProgram)) {
      throw std::runtime_error("minisign is not installed (scripts/lib/packages.txt lists it)");
    }
    run({"-G", "-W", "-p", public_key_path().string(), "-s", secret_key_path().string()});
  }

  std::filesystem::path public_key_path() const { return folder_.path() / "release.pub"; }
  std::filesystem::path secret_key_path() const { return folder_.path() / "release.key"; }
  std::string public_key_file() const { return testing::read_text(public_key_path()); }
  std::string secret_key_file() const { return testing::read_text(secret_key_path()); }

  // The signature file text of `data` saved as `name`; an empty comment leaves minisign's own
  // ("timestamp:<t>\tfile:<name>\thashed"); `legacy` signs the data itself ("Ed", -l).
  std::string sign(const std::string& name, const std::string& data, const std::string& trusted_comment,
                   bool legacy = false) const {
    const std::filesystem::path file = folder_.path() / name;
    testing::write_text(file, data);
    const std::filesystem::path signature = folder_.path() / (name + ".minisig");
    std::vector<std::string> args = {"-S", "-s", secret_key_path().string(), "-m", file.string(),
                                     "-x", signature.string()};
    if (!trusted_comment.empty()) args.insert(args.end(), {"-t", trusted_comment});
    if (legacy) args.push_back("-l");
    run(args);
    return testing::read_text(signature);
  }

  // Whether minisign itself accepts `signature_file` over `data` with this key.
  bool verifies(const std::string& data, const std::string& signature_file) const {
    const std::filesystem::path file = folder_.path() / "checked";
    testing::write_text(file, data);
    testing::write_text(folder_.path() / "checked.minisig", signature_file);
    testing::ChildOptions options;
    options.args = {"-V", "-q", "-p", public_key_path().string(), "-m", file.string()};
    return testing::run_child(kMinisignProgram, options).exit_code == 0;
  }

 private:
  void run(const std::vector<std::string>& args) const {
    testing::ChildOptions options;
    options.args = args;
    options.timeout = std::chrono::seconds(30);
    const auto result = testing::run_child(kMinisignProgram, options);
    if (result.exit_code != 0) throw std::runtime_error("minisign failed: " + result.err + result.out);
  }

  testing::TempDir folder_;
};

}  // namespace quorvex::plugins::updater::test
