#pragma once
// A value of one of several shapes, for the schema of an answer that is one record or another:
// answers<OneOf<A, B>> is {"anyOf": [<A's schema>, <B's schema>]}, which the page's types show as A | B.

#include "records/json_schema.h"
#include "support/json.h"

namespace quorvex::records {

template <class... Shapes>
struct OneOf {};

template <class... Shapes>
struct ValueSchema<OneOf<Shapes...>> {
  static Json schema() {
    Json shapes = Json::array();
    (shapes.push_back(ValueSchema<Shapes>::schema()), ...);
    Json schema = Json::object();
    schema["anyOf"] = std::move(shapes);
    return schema;
  }
};

}  // namespace quorvex::records
