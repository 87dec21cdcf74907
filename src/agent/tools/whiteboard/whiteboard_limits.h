#pragma once
// The limits of one whiteboard call, shared by its argument schema and its argument reader.

#include <cstdint>

namespace quorvex::tools {

// The most scenes one whiteboard call draws, and so the highest scene `order`.
inline constexpr std::uint64_t kMaxWhiteboardScenes = 8;

}  // namespace quorvex::tools
