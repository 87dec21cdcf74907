// How the built programs are laid out for the dynamic loader: position-independent, their
// relocated data read-only once relocated, no relocation of the code, and, where the linker can,
// the relative relocations packed as a bitmap rather than one record each (which the loader reads
// at every start and whose pages then stay resident).

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

#ifndef DT_RELR
constexpr std::int64_t DT_RELR = 36;
#endif

struct Layout {
  std::uint16_t type = 0;
  bool relro = false;
  bool pie_flag = false;
  bool text_relocations = false;
  bool packed_relative = false;
};

// Reads sizeof(T) bytes at an offset of the file (the programs are large: only their headers are read).
template <class T>
bool read_at(std::ifstream& in, std::uint64_t offset, T& out) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof(T)));
}

// The program headers and the dynamic section of a 64-bit ELF file.
std::optional<Layout> layout_of(std::ifstream& bytes) {
  Elf64_Ehdr header{};
  if (!read_at(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    return std::nullopt;
  }
  Layout layout;
  layout.type = header.e_type;
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    if (!read_at(bytes, header.e_phoff + std::uint64_t{i} * header.e_phentsize, segment)) return std::nullopt;
    if (segment.p_type == PT_GNU_RELRO) layout.relro = true;
    if (segment.p_type != PT_DYNAMIC) continue;
    for (std::uint64_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      if (!read_at(bytes, at, entry)) return std::nullopt;
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_PIE) != 0) layout.pie_flag = true;
      if (entry.d_tag == DT_TEXTREL) layout.text_relocations = true;
      if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_TEXTREL) != 0) layout.text_relocations = true;
      if (entry.d_tag == DT_RELR) layout.packed_relative = true;
    }
  }
  return layout;
}

TEST(ExecutableLayout, ProgramsArePositionIndependentWithPackedRelativeRelocations) {
  const std::filesystem::path build = QUORVEX_BUILD_DIR;
  bool any = false;
  struct Program {
    const char* name;
    bool packs;  // its link packs relative relocations (the app's linker may not)
  };
  for (const Program& each : {Program{"quorvex-app", QUORVEX_APP_PACKS_RELATIVE_RELOCATIONS != 0},
                              Program{"quorvex", QUORVEX_LINKER_PACKS_RELATIVE_RELOCATIONS != 0},
                              Program{"quorvex-test-host", QUORVEX_LINKER_PACKS_RELATIVE_RELOCATIONS != 0}}) {
    const char* name = each.name;
    SCOPED_TRACE(name);
    const std::filesystem::path program = build / name;
    if (!std::filesystem::exists(program)) continue;  // the window's program is built with GTK only
    any = true;
    std::ifstream bytes(program, std::ios::binary);
    ASSERT_TRUE(bytes.is_open());
    const std::optional<Layout> layout = layout_of(bytes);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->type, ET_DYN);
    EXPECT_TRUE(layout->pie_flag);
    EXPECT_TRUE(layout->relro);
    EXPECT_FALSE(layout->text_relocations);
    EXPECT_EQ(layout->packed_relative, each.packs);
  }
  EXPECT_TRUE(any);
}

}  // namespace
