#include "layout_audit/occupancy_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <tuple>

#include "layout_audit/core/node_tests.h"
#include "layout_audit/core/report_text.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::layout_audit {
namespace {

constexpr char32_t kShade = U'\u00B7';
constexpr std::string_view kBullet = "\u2022";
constexpr std::string_view kArrow = "\u2192";

std::int64_t tenths_key(double value) {
  const double scaled = std::round(value * 10.0);  // halves away from zero
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9.2233720368547758e18) return INT64_MAX;
  if (scaled <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<std::int64_t>(scaled);
}

int cell_index(double v, double extent, std::uint32_t cells) {
  const double raw = v / extent * static_cast<double>(cells);
  long long index = 0;
  if (std::isnan(raw)) {
    index = 0;
  } else if (raw >= static_cast<double>(INT_MAX)) {
    index = INT_MAX;
  } else if (raw <= static_cast<double>(INT_MIN)) {
    index = INT_MIN;
  } else {
    index = static_cast<long long>(std::trunc(raw));
  }
  const long long last = static_cast<long long>(cells) - 1;
  return static_cast<int>(std::clamp<long long>(index, 0, last < 0 ? 0 : last));
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const std::size_t length = decode_utf8_at(text, i, c);
    if (length == 0) {
      out.push_back(U'\uFFFD');
      ++i;
    } else {
      out.push_back(c);
      i += length;
    }
  }
  return out;
}

// The first word: up to the first run of white space.
std::string_view first_word(std::string_view trimmed) {
  std::size_t i = 0;
  while (i < trimmed.size()) {
    std::size_t length = 1;
    if (is_white_space_at(trimmed, i, length)) return trimmed.substr(0, i);
    i += length;
  }
  return trimmed;
}

bool is_boundary(std::string_view text, std::size_t pos) {
  return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// From 4 bytes before the first arrow to 3 bytes after it, widened to whole characters, trimmed.
std::string_view arrow_context(std::string_view trimmed, std::size_t arrow) {
  std::size_t start = arrow >= 4 ? arrow - 4 : 0;
  while (start > 0 && !is_boundary(trimmed, start)) --start;
  std::size_t end = std::min(trimmed.size(), arrow + kArrow.size() + 3);
  while (end < trimmed.size() && !is_boundary(trimmed, end)) ++end;
  return trim_white_space(trimmed.substr(start, end - start));
}

std::string number_text(std::optional<std::size_t> number) {
  return number ? "e" + std::to_string(*number) : std::string(kBullet);
}

// The controls among the nodes, top to bottom, then left to right (ties keep their order).
std::vector<const LayoutNode*> in_reading_order(const std::vector<const LayoutNode*>& nodes) {
  std::vector<const LayoutNode*> controls;
  for (const LayoutNode* node : nodes) {
    if (is_actionable(*node)) controls.push_back(node);
  }
  std::stable_sort(controls.begin(), controls.end(), [](const LayoutNode* a, const LayoutNode* b) {
    if (a->y != b->y) return a->y < b->y;
    return a->x < b->x;
  });
  return controls;
}

bool encloses(const LayoutNode& c, const LayoutNode& n) {
  return c.x - 1.5 <= n.x && c.y - 1.5 <= n.y && n.x + n.w <= c.x + c.w + 1.5 && n.y + n.h <= c.y + c.h + 1.5 &&
         n.w * n.h < c.w * c.h * 0.98;
}

}  // namespace

bool keep_occupancy_node(const LayoutNode& node, double width, double height) {
  if (!is_in_view(node, width, height)) return false;
  const std::string_view trimmed = trim_white_space(node.text);
  if (trimmed == "|") return false;
  if (one_of(node.tag, {"a", "p", "h1", "h2", "h3", "nav", "text", "header", "button", "status"})) return true;
  if (is_actionable(node) || is_heading(node)) return true;
  if (node.role == "status" || node.role == "banner") return true;
  if ((node.tag == "g" || node.tag == "path") && node.w < 40 && node.h < 40 && node.text.empty()) return true;
  return node.h < 36 && node.w < 420 && !trimmed.empty() && trimmed.size() <= 24;
}

std::vector<const LayoutNode*> prune_occupancy_nodes(const std::vector<const LayoutNode*>& kept) {
  std::vector<const LayoutNode*> controls;
  for (const LayoutNode* node : kept) {
    if (is_actionable(*node)) controls.push_back(node);
  }
  std::vector<const LayoutNode*> survivors;
  for (const LayoutNode* node : kept) {
    const LayoutNode* host = nullptr;
    for (const LayoutNode* control : controls) {
      if (control != node && encloses(*control, *node)) {
        host = control;
        break;
      }
    }
    if (host) {
      const std::string_view own = trim_white_space(node->text);
      const bool distinct = !own.empty() && own.size() <= 18 && own != trim_white_space(host->text);
      const bool kind = node->tag == "text" || is_heading(*node) || node->role == "status";
      if (!(distinct && kind)) continue;
    }
    survivors.push_back(node);
  }
  using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::string>;
  std::set<Key> seen;
  std::vector<const LayoutNode*> unique;
  for (const LayoutNode* node : survivors) {
    Key key{tenths_key(node->x), tenths_key(node->y), tenths_key(node->w), tenths_key(node->h),
            std::string(first_chars(node->text, 32))};
    if (seen.insert(std::move(key)).second) unique.push_back(node);
  }
  return unique;
}

std::vector<const LayoutNode*> occupancy_nodes(const LayoutSnapshot& snapshot) {
  std::vector<const LayoutNode*> kept;
  for (const LayoutNode& node : snapshot.nodes) {
    if (keep_occupancy_node(node, snapshot.viewport.width, snapshot.viewport.height)) kept.push_back(&node);
  }
  return prune_occupancy_nodes(kept);
}

std::vector<const LayoutNode*> occupancy_controls(const LayoutSnapshot& snapshot) {
  return in_reading_order(occupancy_nodes(snapshot));
}

std::string occupancy_node_label(const LayoutNode& node, std::optional<std::size_t> number) {
  const std::string_view trimmed = trim_white_space(node.text);
  const bool control = is_actionable(node);
  if (trimmed.empty() && control) return number_text(number);
  if ((node.tag == "g" || node.tag == "path") && trimmed.empty()) return std::string(kBullet);
  if (node.role == "status") return std::string(first_chars(trimmed, 42));
  if (is_heading(node)) return trimmed.empty() ? std::string("h1") : std::string(trimmed);
  if (!control) return std::string(first_chars(trimmed, 20));
  if (node.w < 80) return number_text(number);
  const std::string_view word = first_word(trimmed);
  std::string label = number ? "e" + std::to_string(*number) + " " + std::string(word) : std::string(word);
  if (const std::size_t arrow = trimmed.find(kArrow); arrow != std::string_view::npos) {
    label += " ";
    label += arrow_context(trimmed, arrow);
  }
  return std::string(first_chars(label, 28));
}

OccupancyGrid render_occupancy_grid(const LayoutSnapshot& snapshot, const LayoutAuditConfig& config) {
  const double width = snapshot.viewport.width;
  const double height = snapshot.viewport.height;
  const std::uint32_t cols = config.grid_cols;
  const std::uint32_t rows = config.grid_rows;
  std::vector<std::u32string> cells(rows, std::u32string(cols, U' '));

  const std::vector<const LayoutNode*> nodes = occupancy_nodes(snapshot);
  const std::vector<const LayoutNode*> controls = in_reading_order(nodes);

  for (const LayoutNode* node : nodes) {
    if (!(node->w >= config.min_shade_width) || node->tag == "main" || node->tag == "header") continue;
    const int first_col = cell_index(node->x, width, cols);
    const int last_col = cell_index(node->x + node->w - 1, width, cols);
    const int first_row = cell_index(node->y, height, rows);
    const int last_row = cell_index(node->y + node->h - 1, height, rows);
    if (first_col > last_col || first_row > last_row) continue;
    for (int r = first_row; r <= last_row; ++r) {
      for (int c = first_col; c <= last_col; ++c) {
        char32_t& cell = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (cell == U' ') cell = kShade;
      }
    }
  }

  struct Labelled {
    const LayoutNode* node;
    std::string label;
  };
  std::vector<Labelled> labelled;
  labelled.reserve(nodes.size());
  std::vector<std::size_t> number_of(snapshot.nodes.size(), 0);
  for (std::size_t i = 0; i < controls.size(); ++i) number_of[static_cast<std::size_t>(controls[i] - snapshot.nodes.data())] = i + 1;
  for (const LayoutNode* node : nodes) {
    const std::size_t number = number_of[static_cast<std::size_t>(node - snapshot.nodes.data())];
    labelled.push_back(Labelled{node, occupancy_node_label(*node, number ? std::optional<std::size_t>(number) : std::nullopt)});
  }
  std::stable_sort(labelled.begin(), labelled.end(), [](const Labelled& a, const Labelled& b) {
    return a.node->w * a.node->h < b.node->w * b.node->h;
  });
  for (const Labelled& item : labelled) {
    if (rows == 0 || cols == 0) break;
    const std::size_t row = static_cast<std::size_t>(cell_index(item.node->y, height, rows));
    std::size_t col = static_cast<std::size_t>(cell_index(item.node->x, width, cols));
    for (char32_t c : code_points(item.label)) {
      if (col >= cols) break;
      cells[row][col++] = c;
    }
  }

  OccupancyGrid grid;
  grid.cols = cols;
  grid.rows = rows;
  grid.control_count = controls.size();
  for (const LayoutNode* control : controls) {
    grid.control_nodes.push_back(static_cast<std::size_t>(control - snapshot.nodes.data()));
  }
  std::size_t filled = 0;
  for (const std::u32string& row : cells) {
    std::string line;
    for (char32_t c : row) {
      if (c != U' ') ++filled;
      append_utf8(line, c);
    }
    grid.lines.push_back(std::move(line));
  }
  const double total = static_cast<double>(cols) * static_cast<double>(rows);
  grid.empty_ratio = total > 0 ? 1.0 - static_cast<double>(filled) / total : 1.0;
  return grid;
}

std::string render_occupancy_text(const OccupancyGrid& grid, std::string_view url, std::string_view viewport_label) {
  std::string text(url);
  text += "  ";
  text += viewport_label;
  text += "  empty=" + fixed(grid.empty_ratio * 100.0, 0) + "%  controls=" + std::to_string(grid.control_count);
  const std::string border = "+" + std::string(grid.cols, '-') + "+";
  text += "\n" + border + "\n";
  for (std::size_t i = 0; i < grid.lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += "|" + pad_right(first_chars(grid.lines[i], grid.cols), grid.cols) + "|";
  }
  text += "\n" + border;
  return text;
}

}  // namespace quorvex::layout_audit
