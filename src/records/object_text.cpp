#include "records/object_text.h"

#include "records/deserializer.h"

namespace quorvex::records {
namespace {

class ObjectMembers final : public CompoundVisitor {
 public:
  ObjectMembers(TextDeserializer& reader, const ObjectMemberReader& on_member)
      : reader_(reader), on_member_(on_member) {}

  ReadStatus visit_map(MapAccess& map) override {
    for (;;) {
      std::string key;
      bool has_key = false;
      RECORDS_TRY(map.next_key(key, has_key));
      if (!has_key) return {};
      Deserializer* value = nullptr;
      RECORDS_TRY(map.value(value));
      ReadStatus read = on_member_(key, reader_);
      if (!read.ok()) {
        failed_in_member_ = true;
        return reader_.locate(std::move(read));
      }
    }
  }

  ReadStatus visit_seq(SeqAccess&) override { return ReadStatus::failure("not an object"); }  // not reached

  bool failed_in_member() const { return failed_in_member_; }

 private:
  TextDeserializer& reader_;
  const ObjectMemberReader& on_member_;
  bool failed_in_member_ = false;
};

}  // namespace

std::optional<ObjectTextError> read_object_text(std::string_view text, const ObjectMemberReader& on_member) {
  {
    TextDeserializer form(text);
    ReadStatus checked = form.skip();
    if (checked.ok()) checked = form.end();
    if (!checked.ok()) return ObjectTextError{ObjectTextError::Kind::not_json, checked.text()};
  }
  TextDeserializer reader(text);
  Scalar found;
  if (ReadStatus probed = reader.scalar(found); !probed.ok() || found.kind != Scalar::Kind::kObject) {
    return ObjectTextError{ObjectTextError::Kind::not_object, std::string()};
  }
  ObjectMembers members(reader, on_member);
  ReadStatus read = reader.compound(Deserializer::Accept::kMap, "a JSON object", members);
  if (read.ok()) return std::nullopt;
  const auto kind =
      members.failed_in_member() ? ObjectTextError::Kind::member : ObjectTextError::Kind::not_json;
  return ObjectTextError{kind, read.text()};
}

ReadStatus span_value(TextDeserializer& value, std::string_view text, std::string& written) {
  const std::size_t start = value.offset();
  RECORDS_TRY(value.skip());
  std::string_view span = text.substr(start, value.offset() - start);
  const auto first = span.find_first_not_of(" \t\r\n");
  span.remove_prefix(first == std::string_view::npos ? span.size() : first);
  written.assign(span);
  return {};
}

}  // namespace quorvex::records
