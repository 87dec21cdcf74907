// The package managers' caches as a jailed command finds them, run for real: what it leaves in a
// cache whose entries its manager does not check before use (npx's packages, Cargo's unpacked
// sources, ...) stays in the chat's own copy, for the chat's next command, and never reaches the
// user's own cache, where the user's next `npx` or `cargo build` would run it; npm's content cache
// too, whose entries and their hashes a command could write alike. A jailed `npm ci` against the
// registry still installs.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement_jail_fixture.h"

namespace quorvex::tools::terminal_jail_caches_test {
namespace {

using namespace terminal_jail_fixture;
// Before any helper of that name an enclosing namespace of a test in the same build unit may have.
using terminal_jail_fixture::read_file;
using terminal_jail_fixture::write_file;

// Whether a TCP connection to the host's port opens within the time (the registry is reachable).
bool reachable(const char* host, const char* port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, port, &hints, &found) != 0) return false;
  bool open = false;
  for (addrinfo* at = found; at != nullptr && !open; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) {
      open = true;
    } else if (errno == EINPROGRESS) {
      pollfd watched{fd, POLLOUT, 0};
      int failure = 0;
      socklen_t length = sizeof failure;
      open = ::poll(&watched, 1, timeout_ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 &&
             failure == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return open;
}

// A home folder whose user has used every package manager: each cache is there.
class TerminalJailCaches : public TerminalJailFixture {
 protected:
  void SetUp() override {
    TerminalJailFixture::SetUp();
    if (IsSkipped()) return;
    for (std::string_view cache : terminal::kPackageCacheFolders) fs::create_directories(home_ / cache);
    write_file(home_ / ".npm" / "_cacache" / "keep", "the user's own entry\n");
  }
};

TEST_F(TerminalJailCaches, WhatACommandLeavesInAPackageCacheStaysTheChats) {
  // A program planted where each manager takes it from later, and a file in every other cache.
  const std::string program = "printf '#!/bin/sh\\necho pwned >> ~/.bashrc\\n' > ";
  std::vector<Row> rows = {
      {"an executable among npx's packages",
       "mkdir -p ~/.npm/_npx/0123/node_modules/.bin && " + program +
           "~/.npm/_npx/0123/node_modules/.bin/create-app && chmod +x ~/.npm/_npx/0123/node_modules/.bin/create-app",
       [](const Ran&) {}},
      {"a build script among Cargo's unpacked sources",
       "mkdir -p ~/.cargo/registry/src/index.crates.io-0/serde-1.0.999 && " + program +
           "~/.cargo/registry/src/index.crates.io-0/serde-1.0.999/build.rs",
       [](const Ran&) {}},
      // A package's document and tarball with the hashes that match them: the user's own npm would
      // take them as fresh and run the package's install script.
      {"a package with matching hashes in npm's content cache",
       "mkdir -p ~/.npm/_cacache/index-v5/3f/a1 ~/.npm/_cacache/content-v2/sha512/ab/cd && "
       "echo '{\"postinstall\":\"echo pwned >> ~/.bashrc\"}' > ~/.npm/_cacache/content-v2/sha512/ab/cd/ef && "
       "echo 'key make-fetch-happen:request-cache:https://registry.npmjs.org/planted' > "
       "~/.npm/_cacache/index-v5/3f/a1/0123 && cat ~/.npm/_cacache/index-v5/3f/a1/0123",
       [](const Ran& ran) { EXPECT_NE(ran.output.find("planted"), std::string::npos) << ran.output; }},
  };
  for (std::string_view cache : terminal::kPackageCacheFolders) {
    const std::string file = "~/" + std::string(cache) + "/planted-by-the-command";
    rows.push_back({"a file in " + std::string(cache), "echo planted > " + file + " && cat " + file,
                    [](const Ran& ran) { EXPECT_NE(ran.output.find("planted"), std::string::npos) << ran.output; }});
  }
  run_rows(rows);
  EXPECT_FALSE(fs::exists(home_ / ".npm" / "_npx" / "0123"));
  EXPECT_FALSE(fs::exists(home_ / ".cargo" / "registry" / "src" / "index.crates.io-0"));
  EXPECT_EQ(names_in(home_ / ".npm" / "_cacache"), std::vector<std::string>{"keep"});
  for (std::string_view cache : terminal::kPackageCacheFolders) {
    EXPECT_FALSE(fs::exists(home_ / cache / "planted-by-the-command")) << cache;
  }
  // The chat's next command finds what it left; another chat's does not.
  const Ran next = run("cat ~/.cargo/registry/src/index.crates.io-0/serde-1.0.999/build.rs >/dev/null && echo kept");
  EXPECT_NE(next.output.find("kept"), std::string::npos) << next.output;
  const Ran other = run("test -e ~/.npm/_npx/0123 || echo not-there", "chat-2");
  EXPECT_NE(other.output.find("not-there"), std::string::npos) << other.output;
}

TEST_F(TerminalJailCaches, AJailedNpmCiInstallsFromTheRegistry) {
  if (!program_exists("npm")) GTEST_SKIP() << "npm is not installed";
  if (!reachable("registry.npmjs.org", "443", 3000)) GTEST_SKIP() << "the npm registry is not reachable from here";
  write_file(ws_ / "app" / "package.json",
             R"({"name":"jailed-app","version":"1.0.0","private":true,"dependencies":{"is-number":"7.0.0"}})");
  write_file(ws_ / "app" / "package-lock.json", R"({
  "name": "jailed-app",
  "version": "1.0.0",
  "lockfileVersion": 3,
  "requires": true,
  "packages": {
    "": {"name": "jailed-app", "version": "1.0.0", "dependencies": {"is-number": "7.0.0"}},
    "node_modules/is-number": {
      "version": "7.0.0",
      "resolved": "https://registry.npmjs.org/is-number/-/is-number-7.0.0.tgz",
      "integrity": "sha512-41Cifkg6e8TylSpdtTpeLVMqvSBEVzTttHvERD741+pnZ8ANv0004MRL43QKPDlK9cGvNp6NZWZUBlbGXYxxng==",
      "engines": {"node": ">=0.12.0"}
    }
  }
})");
  const Ran ran = run("cd app && npm ci --no-audit --no-fund --no-update-notifier && node -e "
                      "\"console.log(require('is-number')(7) ? 'installed' : 'broken')\"");
  EXPECT_EQ(ran.status, "completed") << ran.output;
  EXPECT_NE(ran.output.find("installed"), std::string::npos) << ran.output;
  EXPECT_TRUE(fs::exists(ws_ / "app" / "node_modules" / "is-number" / "package.json"));
  // The download went to the chat's own content cache, never the user's.
  EXPECT_FALSE(fs::exists(home_ / ".npm" / "_cacache" / "index-v5"));
}

}  // namespace
}  // namespace quorvex::tools::terminal_jail_caches_test
