// Reading layout snapshots: where the snapshot is found, the two readers (JSON text and parsed
// value), defaults, refused values and the messages of each fault.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "layout_audit/layout_audit.h"
#include "layout_audit/snapshot_reader.h"

namespace quorvex::layout_audit {
namespace {

const char* kMinimal = R"({"viewport":{"width":1280,"height":720}})";

Json parsed(std::string_view text) { return Json::parse(text); }

// The error of reading the text through a JSON string candidate and of the same text parsed.
std::string text_error(std::string_view text) {
  Result<LayoutSnapshot> read = parse_layout_snapshot(Json(std::string(text)));
  return read ? std::string("<read>") : read.error();
}
std::string value_error(std::string_view text) {
  Result<LayoutSnapshot> read = parse_layout_snapshot(parsed(text));
  return read ? std::string("<read>") : read.error();
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

TEST(LayoutSnapshotReader, FindsTheSnapshotInEachWrapping) {
  const Json bare = parsed(R"({"viewport":{"width":800,"height":600,"url":"about:blank"}})");
  for (const Json& wrapped : {bare, Json{{"value", bare}}, Json{{"result", {{"value", bare}}}},
                              Json{{"result", {{"result", {{"value", bare}}}}}}}) {
    Result<LayoutSnapshot> read = parse_layout_snapshot(wrapped);
    ASSERT_TRUE(read) << wrapped.dump();
    EXPECT_EQ(read->viewport.width, 800.0);
    EXPECT_EQ(read->viewport.url, "about:blank");
  }
}

TEST(LayoutSnapshotReader, TheFirstLookupThatResolvesDecides) {
  // A snapshot that also holds `value` is read through its value member.
  Json snapshot = parsed(kMinimal);
  snapshot["value"] = 3;
  EXPECT_EQ(parse_layout_snapshot(snapshot).error(),
            "layout snapshot: evaluate returned neither object nor JSON string");
  // A script that returned nothing.
  const Json nothing = parsed(R"({"result":{"result":{"value":null},"value":{"viewport":{"width":1,"height":1}}}})");
  EXPECT_EQ(parse_layout_snapshot(nothing).error(),
            "layout snapshot: evaluate returned neither object nor JSON string");
  for (const Json& other : {Json(nullptr), Json(true), Json(12), Json::array({parsed(kMinimal)})}) {
    EXPECT_EQ(parse_layout_snapshot(other).error(),
              "layout snapshot: evaluate returned neither object nor JSON string")
        << other.dump();
  }
}

TEST(LayoutSnapshotReader, AJsonStringHoldsTheSnapshotText) {
  Result<LayoutSnapshot> read = parse_layout_snapshot(Json(std::string(kMinimal)));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->viewport.height, 720.0);
  // Positional form inside text: only the viewport.
  Result<LayoutSnapshot> positional = parse_layout_snapshot(Json(R"([{"width":3,"height":4}])"));
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->viewport.height, 4.0);
  EXPECT_TRUE(positional->nodes.empty());
  // Trailing content, an empty text and white space only.
  for (const char* bad : {R"({"viewport":{"width":1,"height":1}} x)", "", "  \n "}) {
    const std::string error = text_error(bad);
    EXPECT_TRUE(starts_with(error, "layout snapshot JSON: ")) << error;
    EXPECT_NE(error.find(" at line "), std::string::npos) << error;
    EXPECT_NE(error.find(" column "), std::string::npos) << error;
  }
  EXPECT_NE(text_error("{\n  \"viewport\": 1}").find("at line 2 column 15"), std::string::npos)
      << text_error("{\n  \"viewport\": 1}");
  // White space around the value is fine.
  EXPECT_EQ(text_error(std::string(" \t\r\n") + kMinimal + "\n "), "<read>");
}

TEST(LayoutSnapshotReader, AMinimalSnapshotTakesEveryDefault) {
  for (Result<LayoutSnapshot> read : {parse_layout_snapshot(parsed(kMinimal)), parse_layout_snapshot(Json(kMinimal))}) {
    ASSERT_TRUE(read);
    const Viewport& v = read->viewport;
    EXPECT_EQ(v.width, 1280.0);
    EXPECT_TRUE(v.url.empty() && v.title.empty() && v.colorScheme.empty() && v.bg.empty() && v.rootBg.empty() &&
                v.fg.empty());
    EXPECT_EQ(v.scrollW + v.clientW + v.scrollH + v.clientH, 0.0);
    EXPECT_FALSE(v.reducedMotionPref || v.reducedMotionRule);
    EXPECT_TRUE(read->nodes.empty() && read->scrollers.empty() && read->siblingGroups.empty() &&
                read->animNames.empty());
  }
}

struct FaultCase {
  const char* name;
  const char* json;
  const char* text_message;   // a part of the message from text ("" when the text reads)
  const char* value_message;  // a part of the message from the parsed value
};

TEST(LayoutSnapshotReader, FaultsGiveOneMessageOfTheirKind) {
  const FaultCase cases[] = {
      {"empty object", "{}", "missing field `viewport`", "missing field `viewport`"},
      {"no height", R"({"viewport":{"width":1}})", "missing field `height`", "missing field `height`"},
      {"no width nor height", R"({"viewport":{"title":"t"}})", "missing field `width`", "missing field `width`"},
      {"nodes null", R"({"viewport":{"width":1,"height":1},"nodes":null})", "invalid type: null, expected a list",
       "invalid type: null, expected a list"},
      {"width as string", R"({"viewport":{"width":"1280","height":1}})",
       "invalid type: string \"1280\", expected a number", "invalid type: string \"1280\", expected a number"},
      {"flag null", R"({"viewport":{"width":1,"height":1,"reducedMotionPref":null}})",
       "invalid type: null, expected a boolean", "invalid type: null, expected a boolean"},
      {"viewport twice", R"({"viewport":{"width":1,"height":1},"viewport":3})", "duplicate field `viewport`", ""},
      {"viewport as number", R"({"viewport":5})", "expected the Viewport record", "expected the Viewport record"},
      {"viewport array of one", R"({"viewport":[1]})", "invalid length 1", "invalid length 1"},
      {"viewport array of none", R"({"viewport":[]})", "invalid length 0", "invalid length 0"},
      {"viewport array of 15", R"({"viewport":[1,2,"","","","","","",0,0,0,0,false,false,7]})", "syntax error",
       "invalid length 15"},
      {"snapshot array of none", "[]", "invalid length 0", ""},
      {"anim name a number", R"({"viewport":{"width":1,"height":1},"animNames":["a",3]})",
       "invalid type: integer 3, expected a string", "invalid type: integer 3, expected a string"},
      // From text the member written first reports; from a parsed value the first key in byte order.
      {"two faults", R"({"viewport":{"width":1,"height":1},"nodes":[{}],"animNames":[1]})", "missing field `x`",
       "expected a string"},
  };
  for (const FaultCase& c : cases) {
    const std::string from_text = text_error(c.json);
    EXPECT_TRUE(starts_with(from_text, "layout snapshot JSON: ")) << c.name << ": " << from_text;
    EXPECT_NE(from_text.find(c.text_message), std::string::npos) << c.name << ": " << from_text;
    if (*c.value_message) {
      const std::string from_value = value_error(c.json);
      EXPECT_TRUE(starts_with(from_value, "layout snapshot object: ") || from_value.find("neither") != std::string::npos)
          << c.name << ": " << from_value;
      EXPECT_NE(from_value.find(c.value_message), std::string::npos) << c.name << ": " << from_value;
    }
  }
}

TEST(LayoutSnapshotReader, ViewportArraysAndNumbers) {
  Result<LayoutSnapshot> pair = parse_layout_snapshot(parsed(R"({"viewport":[1280.5,720]})"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->viewport.width, 1280.5);
  EXPECT_EQ(pair->viewport.height, 720.0);
  // Members outside the record pass whatever well-formed JSON they hold.
  const char* extra = R"({"viewport":{"width":1,"height":1,"zoom":[{"a":[1,{"b":null}]}]},"other":{"x":[[],[[]]]}})";
  EXPECT_EQ(text_error(extra), "<read>");
  EXPECT_EQ(value_error(extra), "<read>");
  EXPECT_NE(text_error(R"({"viewport":{"width":1,"height":1,"zoom":[1,}}})").find("syntax error"), std::string::npos);
}

std::string node_json(std::string_view members) {
  return std::string(R"({"viewport":{"width":1,"height":1},"nodes":[)") + std::string(members) + "]}";
}

TEST(LayoutSnapshotReader, NodeFieldsAndDefaults) {
  for (const std::string& json : {node_json(R"({"x":1,"y":2,"w":3,"h":4})"), node_json(R"(["","","","",1,2,3,4])")}) {
    for (Result<LayoutSnapshot> read : {parse_layout_snapshot(parsed(json)), parse_layout_snapshot(Json(json))}) {
      ASSERT_TRUE(read) << json;
      ASSERT_EQ(read->nodes.size(), 1u);
      const LayoutNode& n = read->nodes[0];
      EXPECT_EQ(n.x, 1.0);
      EXPECT_EQ(n.h, 4.0);
      EXPECT_TRUE(n.tag.empty() && n.text.empty() && n.pad.empty() && n.shadow.empty());
      EXPECT_EQ(n.weight, 0.0);
      EXPECT_EQ(n.z, 0);
      EXPECT_FALSE(n.focusRing.has_value());
    }
  }
  Result<LayoutSnapshot> full = parse_layout_snapshot(
      parsed(node_json(R"({"x":-1.5,"y":2,"w":3,"h":4,"z":-2147483648,"pad":[1,2],"focusRing":null,"Tag":"p"})")));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->nodes[0].z, INT32_MIN);
  EXPECT_EQ(full->nodes[0].pad.size(), 2u);
  EXPECT_FALSE(full->nodes[0].focusRing.has_value());
  EXPECT_TRUE(full->nodes[0].tag.empty());  // a key in another case is outside the record
}

TEST(LayoutSnapshotReader, MembersInAnyOrderReadTheSame) {
  const Json node = Json::parse(R"({"tag":"a","role":"link","axRole":"link","text":"Docs","x":1,"y":2,"w":3,"h":4,
      "ox":"visible","oy":"auto","pad":[1,2,3,4],"bw":1,"radius":6,"bg":"b","color":"c","paintedBg":"p","font":16,
      "family":"f","weight":700,"tracking":"normal","transform":"none","clip":"text","backdrop":"none",
      "shadow":"none","outlineW":2,"z":-3,"position":"static","filter":"none","focusRing":true,"extra":[1]})");
  // Written in reverse byte order of the keys, with a key outside the record in between.
  std::string reversed = "{";
  std::vector<std::pair<std::string, Json>> members;
  for (auto it = node.begin(); it != node.end(); ++it) members.emplace_back(it.key(), it.value());
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    reversed += (reversed.size() > 1 ? "," : "") + Json(it->first).dump() + ":" + it->second.dump();
    if (it->first == "text") reversed += R"(,"zzz":{"x":"y"})";
  }
  reversed += "}";
  Result<LayoutSnapshot> from_text = parse_layout_snapshot(Json(node_json(reversed)));
  Result<LayoutSnapshot> from_value = parse_layout_snapshot(parsed(node_json(node.dump())));
  ASSERT_TRUE(from_text) << from_text.error();
  ASSERT_TRUE(from_value) << from_value.error();
  const LayoutNode& a = from_text->nodes.at(0);
  const LayoutNode& b = from_value->nodes.at(0);
  EXPECT_EQ(a.tag + a.role + a.axRole + a.text + a.bg + a.color + a.paintedBg + a.family + a.clip, "alinklinkDocsbcpftext");
  EXPECT_EQ(a.tag + a.role + a.axRole + a.text + a.bg + a.color + a.paintedBg + a.family + a.clip,
            b.tag + b.role + b.axRole + b.text + b.bg + b.color + b.paintedBg + b.family + b.clip);
  EXPECT_EQ(a.pad, b.pad);
  EXPECT_EQ(a.z, -3);
  EXPECT_EQ(b.z, -3);
  EXPECT_EQ(a.weight, 700.0);
  EXPECT_EQ(a.focusRing, std::optional<bool>(true));
  EXPECT_EQ(b.focusRing, std::optional<bool>(true));
  EXPECT_EQ(a.x + a.y + a.w + a.h + a.bw + a.radius + a.font + a.outlineW, 1 + 2 + 3 + 4 + 1 + 6 + 16 + 2.0);
  EXPECT_EQ(b.x + b.y + b.w + b.h + b.bw + b.radius + b.font + b.outlineW, 1 + 2 + 3 + 4 + 1 + 6 + 16 + 2.0);
}

TEST(LayoutSnapshotReader, NodeFaults) {
  const FaultCase cases[] = {
      {"empty", "{}", "missing field `x`", "missing field `x`"},
      {"no h", R"({"x":1,"y":1,"w":1})", "missing field `h`", "missing field `h`"},
      {"capital X", R"({"X":1,"y":1,"w":1,"h":1})", "missing field `x`", "missing field `x`"},
      {"type before missing", R"({"y":"1","w":1,"h":1})", "expected a number", "expected a number"},
      {"x null", R"({"x":null,"y":1,"w":1,"h":1})", "invalid type: null", "invalid type: null"},
      {"z too large", R"({"x":1,"y":1,"w":1,"h":1,"z":2147483648})", "invalid value", "invalid value"},
      {"z fraction", R"({"x":1,"y":1,"w":1,"h":1,"z":1.0})", "invalid type: number 1.0", "invalid type: number"},
      {"z exponent", R"({"x":1,"y":1,"w":1,"h":1,"z":1e2})", "invalid type: number 1e2", "invalid type: number"},
      {"pad null", R"({"x":1,"y":1,"w":1,"h":1,"pad":null})", "expected a list", "expected a list"},
      {"pad string", R"({"x":1,"y":1,"w":1,"h":1,"pad":["1"]})", "expected a number", "expected a number"},
      {"focus ring text", R"({"x":1,"y":1,"w":1,"h":1,"focusRing":"true"})", "expected a boolean or null",
       "expected a boolean or null"},
      {"tag null", R"({"tag":null,"x":1,"y":1,"w":1,"h":1})", "expected a string", "expected a string"},
      {"role twice", R"({"role":"a","role":"b","x":1,"y":1,"w":1,"h":1})", "duplicate field `role`", ""},
      {"focus ring twice", R"({"focusRing":null,"focusRing":true,"x":1,"y":1,"w":1,"h":1})",
       "duplicate field `focusRing`", ""},
      {"seven elements", R"(["","","","",1,2,3])", "invalid length 7", "invalid length 7"},
      {"empty array", "[]", "invalid length 0", "invalid length 0"},
      {"thirty elements",
       R"(["","","","",1,2,3,4,"","",[],0,0,"","","",0,"",0,"","","","","",0,0,"","",null,1])", "syntax error",
       "invalid length 30"},
      {"a string", R"("node")", "expected the LayoutNode record", "expected the LayoutNode record"},
      {"fault first in byte order", R"({"x":"a","axRole":3,"bg":4,"y":1,"w":1,"h":1})", "string \"a\"",
       "integer 3"},
  };
  for (const FaultCase& c : cases) {
    const std::string json = node_json(c.json);
    const std::string from_text = text_error(json);
    EXPECT_NE(from_text.find(c.text_message), std::string::npos) << c.name << ": " << from_text;
    if (*c.value_message) {
      const std::string from_value = value_error(json);
      EXPECT_NE(from_value.find(c.value_message), std::string::npos) << c.name << ": " << from_value;
    }
  }
}

std::string lists_json(std::string_view scrollers, std::string_view groups) {
  return std::string(R"({"viewport":{"width":1,"height":1},"scrollers":[)") + std::string(scrollers) +
         R"(],"siblingGroups":[)" + std::string(groups) + "]}";
}

TEST(LayoutSnapshotReader, ScrollersAndSiblingGroups) {
  const std::string json = lists_json(R"({"x":1,"y":2,"w":30,"h":40},["div","","c",1,2,30,40])",
                                      R"({"count":5,"y":3,"inner":[{"x":1,"y":1,"w":90,"h":50},[1,1,90,50,1,2,3,4,1,6,true]]},
                                         {"count":4294967295,"y":0})");
  for (Result<LayoutSnapshot> read : {parse_layout_snapshot(parsed(json)), parse_layout_snapshot(Json(json))}) {
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->scrollers.size(), 2u);
    EXPECT_TRUE(read->scrollers[0].sbw.empty() && read->scrollers[0].tag.empty());
    EXPECT_EQ(read->scrollers[1].className, "c");
    EXPECT_EQ(read->scrollers[1].scrollH, 0.0);
    ASSERT_EQ(read->siblingGroups.size(), 2u);
    const SiblingGroup& g = read->siblingGroups[0];
    EXPECT_EQ(g.count, 5u);  // read as written, whatever `inner` holds
    ASSERT_EQ(g.inner.size(), 2u);
    EXPECT_FALSE(g.inner[0].shadow);
    EXPECT_EQ(g.inner[1].textLen, 4u);
    EXPECT_TRUE(g.inner[1].shadow);
    EXPECT_EQ(read->siblingGroups[1].count, 4294967295u);
    EXPECT_TRUE(read->siblingGroups[1].parent.empty() && read->siblingGroups[1].inner.empty());
  }
  const FaultCase cases[] = {
      {"scroller without h", R"({"x":1,"y":1,"w":9})", "missing field `h`", "missing field `h`"},
      {"scroller without x and h", R"({"y":1,"w":9})", "missing field `x`", "missing field `x`"},
      {"scroller sbw null", R"({"x":1,"y":1,"w":9,"h":9,"sbw":null})", "expected a string", "expected a string"},
      {"scroller empty array", "[]", "invalid length 0", "invalid length 0"},
  };
  for (const FaultCase& c : cases) {
    const std::string bad = lists_json(c.json, "");
    EXPECT_NE(text_error(bad).find(c.text_message), std::string::npos) << c.name << ": " << text_error(bad);
    EXPECT_NE(value_error(bad).find(c.value_message), std::string::npos) << c.name << ": " << value_error(bad);
  }
  const FaultCase group_cases[] = {
      {"no count", R"({"y":1,"inner":[{"x":1,"y":1,"w":1,"h":1}]})", "missing field `count`", "missing field `count`"},
      {"count 3.0", R"({"count":3.0,"y":1})", "invalid type: number 3.0", "invalid type"},
      {"count -1", R"({"count":-1,"y":1})", "invalid value: integer -1", "invalid value: integer -1"},
      {"count too large", R"({"count":4294967296,"y":1})", "invalid value", "invalid value"},
      {"headings 1.5", R"({"count":3,"y":1,"inner":[{"x":1,"y":1,"w":1,"h":1,"headings":1.5}]})", "invalid type",
       "invalid type"},
      {"shadow text", R"({"count":3,"y":1,"inner":[{"x":1,"y":1,"w":1,"h":1,"shadow":"none"}]})",
       "expected a boolean", "expected a boolean"},
      {"inner null", R"({"count":3,"y":1,"inner":null})", "expected a list", "expected a list"},
      {"parent and count only", R"(["main",3])", "invalid length 2", "invalid length 2"},
  };
  for (const FaultCase& c : group_cases) {
    const std::string bad = lists_json("", c.json);
    EXPECT_NE(text_error(bad).find(c.text_message), std::string::npos) << c.name << ": " << text_error(bad);
    EXPECT_NE(value_error(bad).find(c.value_message), std::string::npos) << c.name << ": " << value_error(bad);
  }
}

TEST(LayoutSnapshotReader, LongListsAndDeepSkippedValuesRead) {
  std::string scrollers;
  for (int i = 0; i < 5000; ++i) scrollers += std::string(i ? "," : "") + R"({"x":0,"y":0,"w":10,"h":10})";
  Result<LayoutSnapshot> read = parse_layout_snapshot(Json(lists_json(scrollers, "")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->scrollers.size(), 5000u);
  // A passed-over member nests far beyond any record, without exhausting the stack.
  const std::string deep = std::string(R"({"viewport":{"width":1,"height":1},"junk":)") + std::string(200000, '[') +
                           std::string(200000, ']') + "}";
  EXPECT_EQ(text_error(deep), "<read>");
}

TEST(LayoutSnapshotReader, DamagedTextAlwaysGivesAReportOrAnError) {
  const std::string good = R"JSON({"viewport":{"width":960,"height":320,"url":"http://127.0.0.1/","bg":"rgb(1, 2, 3)"},
    "nodes":[{"tag":"button","text":"Start \u2192 now","x":40,"y":140,"w":160,"h":40,"pad":[1,2,3,4],"z":2,
              "focusRing":false},["a","","link","Docs",880,10,40,20]],
    "scrollers":[{"x":0,"y":0,"w":300,"h":400,"oy":"auto","clientH":400,"scrollH":1200}],
    "siblingGroups":[{"count":3,"y":5,"inner":[[1,1,90,50,1,2,3,4,1,6,true]]}],"animNames":["fadeUp"]})JSON";
  const std::string bytes = "{}[]\":,0123456789-+.eE tfn\\u\x80\xff\n";
  std::mt19937 random(20261220);
  std::size_t read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      const char c = bytes[random() % bytes.size()];
      switch (random() % 3) {
        case 0: text.erase(at, 1); break;
        case 1: text.insert(at, 1, c); break;
        default: text[at] = c; break;
      }
    }
    Result<std::string> report = audit_layout_report_text(Json(text));
    if (report) {
      ++read;
      EXPECT_NE(report->find("END LAYOUT AUDIT"), std::string::npos);
    } else {
      EXPECT_EQ(report.error().rfind("layout snapshot JSON: ", 0), 0u) << report.error();
      EXPECT_NE(report.error().find(" at line "), std::string::npos) << report.error();
    }
  }
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace quorvex::layout_audit
