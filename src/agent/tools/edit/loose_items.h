#pragma once
// A field read as a list of records taken loosely, as the tools' results have always been read: each
// item that is an object is read as the record (an item that fails to read, or is no object, is the
// empty record), and anything but a list reads as no items. It never fails. The items are read where
// they stand, so a list of large entries is not copied on the way.

#include <vector>

#include "records/codec.h"
#include "records/deserializer.h"

namespace quorvex::tools {

namespace detail {

template <class T>
class LooseItemsVisitor final : public records::CompoundVisitor {
 public:
  explicit LooseItemsVisitor(std::vector<T>& out) : out_(out) {}

  records::ReadStatus visit_map(records::MapAccess&) override { return {}; }
  records::ReadStatus visit_seq(records::SeqAccess& seq) override {
    while (true) {
      records::Deserializer* element = nullptr;
      bool has_element = false;
      if (records::ReadStatus status = seq.next_element(element, has_element); !status.ok()) return status;
      if (!has_element) return {};
      T item{};
      records::Scalar found;
      if (records::ReadStatus status = element->scalar(found); !status.ok()) return status;
      if (found.kind == records::Scalar::Kind::kObject) {
        T read{};
        if (records::Codec<T>::read(*element, read).ok()) item = std::move(read);
      } else if (found.kind == records::Scalar::Kind::kArray) {
        if (records::ReadStatus status = element->skip(); !status.ok()) return status;
      }
      out_.push_back(std::move(item));
    }
  }

 private:
  std::vector<T>& out_;
};

}  // namespace detail

template <class T>
records::ReadStatus read_loose_items(records::Deserializer& from, std::vector<T>& out) {
  out.clear();
  records::Scalar found;
  if (records::ReadStatus status = from.scalar(found); !status.ok()) return status;
  if (found.kind == records::Scalar::Kind::kObject) return from.skip();
  if (found.kind != records::Scalar::Kind::kArray) return {};
  detail::LooseItemsVisitor<T> visitor(out);
  return from.compound(records::Deserializer::Accept::kSeq, "a sequence", visitor);
}

}  // namespace quorvex::tools
