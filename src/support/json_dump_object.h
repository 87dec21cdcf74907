#pragma once
// An object's compact text written member by member from typed fields, straight into the text that carries
// it: byte for byte what append_json_dump writes for the Json object holding the same members, without
// building that object first. A Json object keeps its members in ascending byte order of their keys, so the
// caller gives them in that order (a debug build checks it).
//
//   std::string text;
//   JsonDumpObject out(text);
//   out.text("jobId", record.job_id);
//   JsonDumpArray messages = out.array("messages");
//   for (const Json& message : record.messages) messages.value(message);
//   messages.close();
//   out.value("usage", usage_json(record.usage));
//   out.close();
//   if (!out.well_formed()) ...  // a text was not well-formed UTF-8 (written as U+FFFD, as the dump writes it)
//
// Each text, and each text inside a value, is checked as it is written: well_formed() answers what the
// events' check of the same Json payload would (every text well-formed UTF-8, keys included).

#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex {

class JsonDumpArray;

class JsonDumpObject {
 public:
  explicit JsonDumpObject(std::string& out);
  JsonDumpObject(const JsonDumpObject&) = delete;
  JsonDumpObject& operator=(const JsonDumpObject&) = delete;

  void text(std::string_view key, std::string_view value);
  // A value of the Json library: a number, a flag, null, or a whole object or array.
  void value(std::string_view key, const Json& value);
  // An object or array member written in place; closed before the next member of this one.
  JsonDumpObject object(std::string_view key);
  JsonDumpArray array(std::string_view key);
  void close();

  bool well_formed() const { return *well_formed_; }

 private:
  friend class JsonDumpArray;
  JsonDumpObject(std::string& out, bool* well_formed);
  void key(std::string_view key);

  std::string& out_;
  bool own_well_formed_ = true;
  bool* well_formed_;  // shared with the objects and arrays written inside this one
  bool first_ = true;
  std::string last_key_;  // a debug build's check of the members' order
};

class JsonDumpArray {
 public:
  JsonDumpArray(const JsonDumpArray&) = delete;
  JsonDumpArray& operator=(const JsonDumpArray&) = delete;

  void value(const Json& value);
  JsonDumpObject object();
  void close();

 private:
  friend class JsonDumpObject;
  JsonDumpArray(std::string& out, bool* well_formed);
  void separate();

  std::string& out_;
  bool* well_formed_;
  bool first_ = true;
};

// Whether every text of the value, keys included, is well-formed UTF-8: what writing it as JSON checks,
// without writing it. A binary value answers false.
bool json_texts_are_utf8(const Json& value);

}  // namespace quorvex
