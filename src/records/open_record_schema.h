#pragma once
// The schema of a value that is the record T and may carry keys T does not name: another party's record
// passed on as it came, of which T names what is read. answers<OpenRecord<T>> is T's schema with
// "additionalProperties": true, which the page's types show as T's keys alone and its reader leaves open.

#include "records/json_schema.h"
#include "support/json.h"

namespace quorvex::records {

template <class T>
struct OpenRecord {};

template <class T>
struct ValueSchema<OpenRecord<T>> {
  static Json schema() {
    Json schema = ValueSchema<T>::schema();
    schema["additionalProperties"] = true;
    return schema;
  }
};

}  // namespace quorvex::records
