#pragma once
// The input shape of the fuzz targets that feed a text chunk by chunk: one byte n (n = byte % 8 + 1),
// then n bytes of chunk sizes (each byte % 64 + 1, used in turn), then the text itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvex::fuzz {

struct ChunkSizesInput {
  std::vector<std::size_t> sizes;  // one to eight, each 1 to 64
  std::string_view text;
};

// None when the input is too short to hold its sizes.
inline std::optional<ChunkSizesInput> read_chunk_sizes_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  const std::size_t count = data[0] % 8 + 1;
  if (size < 1 + count) return std::nullopt;
  ChunkSizesInput input;
  for (std::size_t i = 0; i < count; ++i) input.sizes.push_back(data[1 + i] % 64 + 1);
  input.text = std::string_view(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);
  return input;
}

}  // namespace quorvex::fuzz
