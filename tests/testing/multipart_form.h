#pragma once
// Reads a multipart/form-data body as a server would, for tests that check
// what a client uploaded.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::testing {

struct FormPart {
  std::string name;          // from Content-Disposition
  std::string file_name;     // from Content-Disposition; "" when absent
  std::string content_type;  // "" when absent
  std::string data;
};

// The parts of `body`, whose boundary is the `boundary=` parameter of
// `content_type`; none when the body does not have that shape.
inline std::optional<std::vector<FormPart>> parse_multipart_form(std::string_view content_type,
                                                                 std::string_view body) {
  const std::size_t at = content_type.find("boundary=");
  if (!content_type.starts_with("multipart/form-data") || at == std::string_view::npos) return std::nullopt;
  std::string boundary(content_type.substr(at + 9));
  if (const std::size_t end = boundary.find(';'); end != std::string::npos) boundary.resize(end);
  if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"') {
    boundary = boundary.substr(1, boundary.size() - 2);
  }
  const std::string delimiter = "--" + boundary;
  if (!body.starts_with(delimiter + "\r\n")) return std::nullopt;
  std::vector<FormPart> parts;
  std::size_t position = delimiter.size() + 2;
  for (;;) {
    const std::size_t head_end = body.find("\r\n\r\n", position);
    if (head_end == std::string_view::npos) return std::nullopt;
    FormPart part;
    std::string_view head = body.substr(position, head_end - position);
    while (!head.empty()) {
      std::size_t line_end = head.find("\r\n");
      std::string_view line = head.substr(0, line_end);
      head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
      const auto value_of = [&line](std::string_view key) -> std::string {
        const std::size_t found = line.find(key);
        if (found == std::string_view::npos) return {};
        const std::size_t start = found + key.size();
        return std::string(line.substr(start, line.find('"', start) - start));
      };
      if (line.starts_with("Content-Disposition:")) {
        part.name = value_of(" name=\"");
        part.file_name = value_of("filename=\"");
      } else if (line.starts_with("Content-Type:")) {
        std::string_view type = line.substr(13);
        while (type.starts_with(' ')) type.remove_prefix(1);
        part.content_type = std::string(type);
      }
    }
    const std::size_t data_start = head_end + 4;
    const std::size_t next = body.find("\r\n" + delimiter, data_start);
    if (next == std::string_view::npos) return std::nullopt;
    part.data = std::string(body.substr(data_start, next - data_start));
    parts.push_back(std::move(part));
    position = next + 2 + delimiter.size();
    if (body.substr(position).starts_with("--")) return parts;
    if (!body.substr(position).starts_with("\r\n")) return std::nullopt;
    position += 2;
  }
}

}  // namespace quorvex::testing
