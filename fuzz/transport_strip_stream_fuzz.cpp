// Fuzz target of the tool-transport strip read piece by piece: for any reply cut into any pieces,
// the visible text after every piece must be the whole-text strip of what has arrived so far, and the
// piece must tell exactly how much of the visible text before it stayed as it was.
//
// Input: one byte n, then n bytes of chunk sizes (each 1 to 64, used in turn), then the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "llm/tool_transport_strip.h"
#include "llm/transport_strip_stream.h"
#include "chunk_sizes_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = quorvex::fuzz::read_chunk_sizes_input(data, size);
  if (!input) return 0;
  const std::vector<std::size_t>& sizes = input->sizes;
  const std::string_view reply = input->text;

  quorvex::llm::TransportStripStream stream;
  std::string before;
  std::size_t at = 0;
  for (std::size_t piece = 0; at < reply.size(); ++piece) {
    const std::size_t length = std::min(sizes[piece % sizes.size()], reply.size() - at);
    const std::size_t kept = stream.append(reply.substr(at, length));
    at += length;
    std::string shown(stream.head());
    shown.append(stream.tail());
    if (shown != quorvex::llm::strip_tool_transport_markup(reply.substr(0, at))) std::abort();
    const auto differs = std::mismatch(before.begin(), before.end(), shown.begin(), shown.end());
    if (kept != static_cast<std::size_t>(differs.first - before.begin())) std::abort();
    before = std::move(shown);
  }
  return 0;
}
