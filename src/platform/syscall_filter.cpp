#include "platform/syscall_filter.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "support/os_error.h"

namespace quorvex::platform {

namespace {

// What the filter does with one system call.
enum class Rule {
  refuse,          // always EPERM
  missing,         // always ENOSYS: the caller takes the kernel to lack it
  mode,            // EPERM when the mode argument holds the setuid or setgid bit
  created_mode,    // the same, when the flags argument creates a file (O_CREAT, O_TMPFILE)
};

struct Call {
  std::uint32_t number;
  Rule rule;
  std::uint32_t mode_arg = 0;
  std::uint32_t flags_arg = 0;
};

// The calling conventions the filter knows: its audit number and its calls, by number.
struct Convention {
  std::uint32_t arch;
  std::vector<Call> calls;
};

constexpr std::uint32_t kSetIds = 04000 | 02000;        // S_ISUID | S_ISGID
constexpr std::uint32_t kCreates = 0100 | 020000000;    // O_CREAT | __O_TMPFILE (the same on every ABI here)
constexpr std::uint32_t kX32Bit = 0x40000000;           // x32 calls on x86-64
constexpr std::uint32_t kFchmodat2 = 452;                // the same number on every architecture
constexpr std::uint32_t kOpenat2 = 437;
constexpr std::uint32_t kIoUringSetup = 425;

std::vector<Call> common_calls() {
  return {{kFchmodat2, Rule::mode, 2}, {kOpenat2, Rule::missing}, {kIoUringSetup, Rule::missing}};
}

std::vector<Convention> conventions() {
  std::vector<Convention> known;
#if defined(__x86_64__)
  std::vector<Call> x86_64 = {{248, Rule::refuse},  {249, Rule::refuse},       {250, Rule::refuse},  // keys
                              {90, Rule::mode, 1},  {91, Rule::mode, 1},       {268, Rule::mode, 2},  // chmod
                              {85, Rule::mode, 1},  {133, Rule::mode, 1},      {259, Rule::mode, 2},  // creat, mknod
                              {2, Rule::created_mode, 2, 1}, {257, Rule::created_mode, 3, 2}};        // open(at)
  std::vector<Call> i386 = {{286, Rule::refuse}, {287, Rule::refuse},  {288, Rule::refuse},
                            {15, Rule::mode, 1}, {94, Rule::mode, 1},  {306, Rule::mode, 2},
                            {8, Rule::mode, 1},  {14, Rule::mode, 1},  {297, Rule::mode, 2},
                            {5, Rule::created_mode, 2, 1}, {295, Rule::created_mode, 3, 2}};
  for (std::vector<Call>* calls : {&x86_64, &i386}) {
    for (const Call& call : common_calls()) calls->push_back(call);
  }
  known.push_back({AUDIT_ARCH_X86_64, std::move(x86_64)});
  known.push_back({AUDIT_ARCH_I386, std::move(i386)});
#elif defined(__aarch64__)
  std::vector<Call> aarch64 = {{217, Rule::refuse}, {218, Rule::refuse}, {219, Rule::refuse},
                               {52, Rule::mode, 1}, {53, Rule::mode, 2}, {33, Rule::mode, 2},
                               {56, Rule::created_mode, 3, 2}};
  for (const Call& call : common_calls()) aarch64.push_back(call);
  known.push_back({AUDIT_ARCH_AARCH64, std::move(aarch64)});
#endif
  return known;
}

constexpr std::uint32_t kArchOffset = offsetof(seccomp_data, arch);
constexpr std::uint32_t kNumberOffset = offsetof(seccomp_data, nr);

// The low half of argument `index` (both architectures here are little-endian); the kernel reads a
// mode or the open flags from it alone.
std::uint32_t argument_offset(std::uint32_t index) {
  return static_cast<std::uint32_t>(offsetof(seccomp_data, args)) + 8U * index;
}

sock_filter statement(std::uint16_t code, std::uint32_t k) { return BPF_STMT(code, k); }
sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t if_true, std::uint8_t if_false) {
  return BPF_JUMP(code, k, if_true, if_false);
}

constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
std::uint32_t error(int number) { return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(number) & SECCOMP_RET_DATA); }

// What follows a match of the call's number: the rule's verdict (the number is known, no later test
// applies).
std::vector<sock_filter> body_of(const Call& call) {
  const sock_filter allow = statement(BPF_RET | BPF_K, kAllow);
  const sock_filter refuse = statement(BPF_RET | BPF_K, error(EPERM));
  switch (call.rule) {
    case Rule::refuse:
      return {refuse};
    case Rule::missing:
      return {statement(BPF_RET | BPF_K, error(ENOSYS))};
    case Rule::mode:
      return {statement(BPF_LD | BPF_W | BPF_ABS, argument_offset(call.mode_arg)),
              jump(BPF_JMP | BPF_JSET | BPF_K, kSetIds, 0, 1), refuse, allow};
    case Rule::created_mode:
      return {statement(BPF_LD | BPF_W | BPF_ABS, argument_offset(call.flags_arg)),
              jump(BPF_JMP | BPF_JSET | BPF_K, kCreates, 0, 3),
              statement(BPF_LD | BPF_W | BPF_ABS, argument_offset(call.mode_arg)),
              jump(BPF_JMP | BPF_JSET | BPF_K, kSetIds, 0, 1), refuse, allow};
  }
  return {refuse};
}

// The calls of one convention; ends in a verdict.
std::vector<sock_filter> block_of(const Convention& convention) {
  std::vector<sock_filter> block;
  if (convention.arch == AUDIT_ARCH_X86_64) {
    block.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kNumberOffset));
    block.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, kX32Bit, 0, 1));
    block.push_back(statement(BPF_RET | BPF_K, error(ENOSYS)));
  }
  for (const Call& call : convention.calls) {
    const std::vector<sock_filter> body = body_of(call);
    block.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kNumberOffset));
    block.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, call.number, 0, static_cast<std::uint8_t>(body.size())));
    block.insert(block.end(), body.begin(), body.end());
  }
  block.push_back(statement(BPF_RET | BPF_K, kAllow));
  return block;
}

std::vector<sock_filter> build_filter() {
  const std::vector<Convention> known = conventions();
  if (known.empty()) return {};
  std::vector<sock_filter> program;
  // Each convention: a test of the architecture that skips its block when it differs.
  for (const Convention& convention : known) {
    const std::vector<sock_filter> block = block_of(convention);
    program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, kArchOffset));
    // A block is far shorter than a conditional jump reaches (255); a longer one would need a
    // long jump here.
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, convention.arch, 0, static_cast<std::uint8_t>(block.size())));
    program.insert(program.end(), block.begin(), block.end());
  }
  program.push_back(statement(BPF_RET | BPF_K, error(ENOSYS)));
  return program;
}

}  // namespace

const std::vector<sock_filter>& jail_syscall_filter() {
  static const std::vector<sock_filter> program = build_filter();
  return program;
}

Result<UniqueFd> jail_syscall_filter_source() {
  const int fd = ::memfd_create("quorvex-jail-filter", MFD_CLOEXEC);
  if (fd < 0) return os_err(errno);
  UniqueFd source(fd);
  const std::vector<sock_filter>& program = jail_syscall_filter();
  const auto* bytes = reinterpret_cast<const char*>(program.data());
  std::size_t left = program.size() * sizeof(sock_filter);
  while (left > 0) {
    const ssize_t wrote = ::write(fd, bytes, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return os_err(errno);
    bytes += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return os_err(errno);
  return source;
}

}  // namespace quorvex::platform
