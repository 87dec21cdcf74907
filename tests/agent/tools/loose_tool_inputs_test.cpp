// What the browser tools, the ask tool, codebase research, the terminal tools, the whiteboard and web
// research read from the arguments the model gives them, odd ones included: arguments that are no object, members missing, of the wrong type, null, and
// members no tool knows. These readers never refuse; each case is compared with what it must read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/tools/ask/ask_input.h"
#include "agent/tools/browser/browser_input.h"
#include "agent/tools/codebase_research/codebase_research_input.h"
#include "agent/tools/terminal/terminal_input.h"
#include "agent/tools/web_research/web_research_input.h"
#include "agent/tools/whiteboard/whiteboard_input.h"
#include "support/json.h"

namespace quorvex::tools {
namespace {

template <class V>
Json optional_value(const std::optional<V>& value) {
  return value ? Json(*value) : Json();
}

Json browser_read(const Json& arguments) {
  const BrowserInput input = read_browser_input(arguments);
  Json arguments_read;
  if (input.arguments) {
    arguments_read = Json::object();
    for (const auto& [key, value] : *input.arguments) arguments_read[key] = value;
  }
  return Json{{"action", input.action},
              {"url", input.url},
              {"text", input.text},
              {"target", input.target},
              {"selector", input.selector},
              {"tool", input.tool},
              {"arguments", arguments_read},
              {"amount_px", input.amount_px},
              {"seconds", input.seconds},
              {"submit", input.submit},
              {"full_page", input.full_page},
              {"delay_ms", optional_value(input.delay_ms)},
              {"delay_seconds", optional_value(input.delay_seconds)}};
}

Json ask_read(const Json& arguments) {
  const AskInput input = read_ask_input(arguments);
  Json asked = Json::array();
  for (const AskQuestion& question : input.asked) {
    Json options = Json::array();
    for (const AskOption& option : question.options) {
      options.push_back(Json{{"id", optional_value(option.id)}, {"label", optional_value(option.label)}});
    }
    asked.push_back(Json{{"id", optional_value(question.id)},
                         {"prompt", optional_value(question.prompt)},
                         {"question", optional_value(question.question)},
                         {"options", options}});
  }
  return Json{{"questions", input.questions}, {"asked", asked}};
}

Json research_read(const Json& arguments) {
  const CodebaseResearchInput input = read_tool_input_or_empty<CodebaseResearchInput>(arguments);
  return Json{{"question", input.question},
              {"codebase_understanding_queries", input.codebase_understanding_queries},
              {"queries", input.queries},
              {"query", input.query}};
}

Json terminal_run_read(const Json& arguments) {
  const TerminalRunInput input = read_tool_input_or_empty<TerminalRunInput>(arguments);
  return Json{{"command", input.command}, {"purpose", input.purpose}, {"background", input.background}};
}

Json terminal_stop_read(const Json& arguments) {
  const TerminalStopInput input = read_tool_input_or_empty<TerminalStopInput>(arguments);
  return Json{{"session_id", input.session_id}, {"sessionId", input.camel_session_id}};
}

Json terminal_send_read(const Json& arguments) {
  const TerminalSendInput input = read_tool_input_or_empty<TerminalSendInput>(arguments);
  return Json{{"session_id", input.session_id}, {"sessionId", input.camel_session_id}, {"input", input.input}};
}

Json whiteboard_read(const Json& arguments) {
  const WhiteboardInput input = read_tool_input_or_empty<WhiteboardInput>(arguments);
  Json scenes;
  if (input.scenes) {
    scenes = Json::array();
    for (const std::optional<WhiteboardScene>& scene : *input.scenes) {
      if (!scene) {
        scenes.push_back(Json());
        continue;
      }
      scenes.push_back(Json{
          {"order", scene->order ? Json(scene->order->number) : Json()},
          {"scene", scene->scene},
          {"heroCaption", optional_value(scene->hero_caption)},
          {"heroCaptionPlacement",
           scene->hero_caption_placement ? Json(static_cast<int>(*scene->hero_caption_placement)) : Json()},
          {"mode", scene->mode ? Json(static_cast<int>(*scene->mode)) : Json()}});
    }
  }
  return Json{{"scenes", scenes}, {"title", input.title}};
}

Json web_research_read(const Json& arguments) {
  const WebResearchInput input = read_tool_input_or_empty<WebResearchInput>(arguments);
  return Json{{"queries", input.queries},
              {"allowed_domains", input.allowed_domains},
              {"excluded_domains", input.excluded_domains},
              {"query", input.query}};
}

struct Case {
  const char* name;
  Json (*read)(const Json&);
  const char* arguments;
  const char* read_as;
};

const char* const kEmptyBrowser =
    R"({"action":"","amount_px":600,"arguments":null,"delay_ms":null,"delay_seconds":null,"full_page":false,)"
    R"("seconds":1.0,"selector":"","submit":false,"target":"","text":"","tool":"","url":""})";
const char* const kEmptyAsk = R"({"asked":[],"questions":[]})";
const char* const kEmptyTerminalRun = R"({"background":false,"command":"","purpose":""})";
const char* const kEmptyTerminalStop = R"({"sessionId":"","session_id":""})";
const char* const kEmptyTerminalSend = R"({"input":"","sessionId":"","session_id":""})";
const char* const kEmptyWhiteboard = R"({"scenes":null,"title":""})";
const char* const kEmptyWebResearch = R"({"allowed_domains":[],"excluded_domains":[],"queries":[],"query":""})";
const char* const kEmptyResearch = R"({"codebase_understanding_queries":[],"queries":[],"query":"","question":""})";

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Arguments that are no object read as the empty input.
      {"browser null", browser_read, "null", kEmptyBrowser},
      {"browser list", browser_read, R"(["read_url", "https://a"])", kEmptyBrowser},
      {"browser text", browser_read, R"("click")", kEmptyBrowser},
      {"browser number", browser_read, "7", kEmptyBrowser},
      {"browser empty", browser_read, "{}", kEmptyBrowser},
      {"browser written well", browser_read,
       R"({"action":" type ","url":" https://a.test/x ","text":" hi ","target":" e7 ","selector":" #s ",)"
       R"("tool":" add ","arguments":{"a":1,"b":[true]},"amount_px":-250,"seconds":2.5,"submit":true,)"
       R"("full_page":true,"delay_ms":40,"delay_seconds":0.25})",
       R"({"action":" type ","amount_px":-250,"arguments":{"a":1,"b":[true]},"delay_ms":40,"delay_seconds":0.25,)"
       R"("full_page":true,"seconds":2.5,"selector":"#s","submit":true,"target":"e7","text":"hi","tool":"add",)"
       R"("url":"https://a.test/x"})"},
      {"browser texts of numbers", browser_read,
       R"({"amount_px":" +120 ","seconds":" 3.5 ","delay_ms":"15","delay_seconds":"+0.5","submit":"true",)"
       R"("full_page":1})",
       R"({"action":"","amount_px":120,"arguments":null,"delay_ms":15,"delay_seconds":0.5,"full_page":false,)"
       R"("seconds":3.5,"selector":"","submit":false,"target":"","text":"","tool":"","url":""})"},
      {"browser fractions and bad texts", browser_read,
       R"({"amount_px":99.9,"seconds":"inf","delay_ms":-7.8,"delay_seconds":"soon"})",
       R"({"action":"","amount_px":99,"arguments":null,"delay_ms":-7,"delay_seconds":null,"full_page":false,)"
       R"("seconds":1.0,"selector":"","submit":false,"target":"","text":"","tool":"","url":""})"},
      {"browser wrong types", browser_read,
       R"({"action":5,"url":["https://a"],"text":{"t":1},"target":7,"selector":false,"tool":3,)"
       R"("arguments":[1,2],"amount_px":{},"seconds":[],"submit":1,"full_page":"yes","delay_ms":[],)"
       R"("delay_seconds":{}})",
       kEmptyBrowser},
      {"browser nulls", browser_read,
       R"({"action":null,"url":null,"text":null,"target":null,"selector":null,"tool":null,"arguments":null,)"
       R"("amount_px":null,"seconds":null,"submit":null,"full_page":null,"delay_ms":null,"delay_seconds":null})",
       kEmptyBrowser},
      {"browser extra members", browser_read,
       R"({"action":"scroll","direction":"down","options":{"x":1},"amount_px":10,"Amount_px":20})",
       R"({"action":"scroll","amount_px":10,"arguments":null,"delay_ms":null,"delay_seconds":null,)"
       R"("full_page":false,"seconds":1.0,"selector":"","submit":false,"target":"","text":"","tool":"","url":""})"},

      {"ask null", ask_read, "null", kEmptyAsk},
      {"ask list", ask_read, R"([{"id":"q"}])", kEmptyAsk},
      {"ask empty", ask_read, "{}", kEmptyAsk},
      {"ask questions null", ask_read, R"({"questions":null})", R"({"asked":[],"questions":null})"},
      {"ask questions an object", ask_read, R"({"questions":{"id":"q"}})",
       R"({"asked":[],"questions":{"id":"q"}})"},
      {"ask questions a text", ask_read, R"({"questions":"Which?"})", R"({"asked":[],"questions":"Which?"})"},
      {"ask written well", ask_read,
       R"j({"questions":[{"id":"db","prompt":"Which store?","options":[{"id":"pg","label":"Postgres (Recommended)"},)j"
       R"j({"id":"sq","label":"SQLite"}],"allow_multiple":true}],"note":"extra"})j",
       R"j({"asked":[{"id":"db","options":[{"id":"pg","label":"Postgres (Recommended)"},{"id":"sq","label":"SQLite"}],)j"
       R"j("prompt":"Which store?","question":null}],"questions":[{"allow_multiple":true,"id":"db","options":[)j"
       R"j({"id":"pg","label":"Postgres (Recommended)"},{"id":"sq","label":"SQLite"}],"prompt":"Which store?"}]})j"},
      {"ask odd elements", ask_read,
       R"({"questions":[null,"text",3,[],{"id":4,"prompt":7,"question":"Q?","options":"a, b"},)"
       R"({"id":null,"prompt":null,"question":5,"options":[null,"x",{"id":1,"label":2},{"label":"L"},{}],"more":1}]})",
       R"({"asked":[{"id":null,"options":[],"prompt":"","question":"Q?"},{"id":null,"options":[)"
       R"({"id":null,"label":""},{"id":null,"label":"L"},{"id":null,"label":null}],"prompt":"","question":null}],)"
       R"("questions":[null,"text",3,[],{"id":4,"options":"a, b","prompt":7,"question":"Q?"},{"id":null,)"
       R"("more":1,"options":[null,"x",{"id":1,"label":2},{"label":"L"},{}],"prompt":null,"question":5}]})"},

      {"research null", research_read, "null", kEmptyResearch},
      {"research list", research_read, R"(["auth flow"])", kEmptyResearch},
      {"research empty", research_read, "{}", kEmptyResearch},
      {"research written well", research_read,
       R"({"question":"  How is auth done?  ","codebase_understanding_queries":[" a ",""," "],)"
       R"("queries":["b"],"query":" c ","depth":3})",
       R"({"codebase_understanding_queries":["a"],"queries":["b"],"query":"c","question":"How is auth done?"})"},
      {"research wrong types", research_read,
       R"({"question":["q"],"codebase_understanding_queries":"one","queries":{"a":1},"query":5})",
       kEmptyResearch},
      {"research one member of the wrong type", research_read, R"({"question":" q ","queries":"one","query":7})",
       R"({"codebase_understanding_queries":[],"queries":[],"query":"","question":"q"})"},
      {"research nulls", research_read,
       R"({"question":null,"codebase_understanding_queries":null,"queries":null,"query":null})", kEmptyResearch},
      {"research lists of odd elements", research_read,
       R"({"codebase_understanding_queries":[1,null," x ",["y"]],"queries":[true,"  "]})",
       R"({"codebase_understanding_queries":["x"],"queries":[],"query":"","question":""})"},

      {"terminal run null", terminal_run_read, "null", kEmptyTerminalRun},
      {"terminal run list", terminal_run_read, R"(["ls"])", kEmptyTerminalRun},
      {"terminal run empty", terminal_run_read, "{}", kEmptyTerminalRun},
      {"terminal run written well", terminal_run_read,
       R"({"command":"  npm test \n","purpose":" Do the tests pass? ","background":true,"cwd":"/src"})",
       R"({"background":true,"command":"npm test","purpose":" Do the tests pass? "})"},
      {"terminal run wrong types", terminal_run_read, R"({"command":["ls"],"purpose":3,"background":"true"})",
       kEmptyTerminalRun},
      {"terminal run flag not true", terminal_run_read, R"({"command":"ls","background":1})",
       R"({"background":false,"command":"ls","purpose":""})"},
      {"terminal run nulls", terminal_run_read, R"({"command":null,"purpose":null,"background":null})",
       kEmptyTerminalRun},
      {"terminal stop null", terminal_stop_read, "null", kEmptyTerminalStop},
      {"terminal stop list", terminal_stop_read, R"(["1"])", kEmptyTerminalStop},
      {"terminal stop empty", terminal_stop_read, "{}", kEmptyTerminalStop},
      {"terminal stop both spellings", terminal_stop_read, R"({"session_id":" slot 2 ","sessionId":3,"x":1})",
       R"({"sessionId":"3","session_id":"slot 2"})"},
      {"terminal stop wrong types", terminal_stop_read, R"({"session_id":true,"sessionId":{"id":1}})",
       kEmptyTerminalStop},
      {"terminal stop nulls", terminal_stop_read, R"({"session_id":null,"sessionId":null})", kEmptyTerminalStop},
      {"terminal send null", terminal_send_read, "null", kEmptyTerminalSend},
      {"terminal send empty", terminal_send_read, "{}", kEmptyTerminalSend},
      {"terminal send written well", terminal_send_read,
       R"({"session_id":4,"input":" yes\n","submit":true})",
       R"({"input":"yes","sessionId":"","session_id":"4"})"},
      {"terminal send the other spelling", terminal_send_read, R"({"sessionId":" 2 ","input":"q"})",
       R"({"input":"q","sessionId":"2","session_id":""})"},
      {"terminal send wrong types", terminal_send_read, R"({"session_id":[1],"sessionId":false,"input":5})",
       kEmptyTerminalSend},
      {"terminal send nulls", terminal_send_read, R"({"session_id":null,"sessionId":null,"input":null})",
       kEmptyTerminalSend},

      {"whiteboard null", whiteboard_read, "null", kEmptyWhiteboard},
      {"whiteboard list", whiteboard_read, R"([{"scene":"a"}])", kEmptyWhiteboard},
      {"whiteboard empty", whiteboard_read, "{}", kEmptyWhiteboard},
      {"whiteboard written well", whiteboard_read,
       R"({"title":" Flow ","scenes":[{"order":2,"scene":" A box ","heroCaption":" The box ",)"
       R"("heroCaptionPlacement":"left","mode":"diagram","style":"ink"}],"theme":"dark"})",
       R"({"scenes":[{"heroCaption":"The box","heroCaptionPlacement":2,"mode":1,"order":2,"scene":"A box"}],)"
       R"("title":"Flow"})"},
      {"whiteboard scenes not a list", whiteboard_read, R"({"scenes":{"scene":"a"},"title":7})", kEmptyWhiteboard},
      {"whiteboard scenes null", whiteboard_read, R"({"scenes":null,"title":null})", kEmptyWhiteboard},
      {"whiteboard odd scenes", whiteboard_read,
       R"({"scenes":[null,"a",3,{"order":9,"scene":5,"heroCaption":"  ","heroCaptionPlacement":"Below",)"
       R"("mode":" object "},{"order":-1,"scene":null,"heroCaption":null,"heroCaptionPlacement":null,"mode":null},)"
       R"({"order":"2"},{}]})",
       R"({"scenes":[null,null,null,{"heroCaption":null,"heroCaptionPlacement":null,"mode":0,"order":null,)"
       R"("scene":""},{"heroCaption":null,"heroCaptionPlacement":null,"mode":null,"order":null,"scene":""},)"
       R"({"heroCaption":null,"heroCaptionPlacement":null,"mode":null,"order":null,"scene":""},)"
       R"({"heroCaption":null,"heroCaptionPlacement":null,"mode":null,"order":null,"scene":""}],"title":""})"},

      {"web research null", web_research_read, "null", kEmptyWebResearch},
      {"web research list", web_research_read, R"(["gtk docs"])", kEmptyWebResearch},
      {"web research empty", web_research_read, "{}", kEmptyWebResearch},
      {"web research written well", web_research_read,
       R"({"queries":[" gtk4 css ","",1,"  "],"allowed_domains":[" docs.gtk.org "],)"
       R"("excluded_domains":["a.test",null],"query":" one ","max":3})",
       R"({"allowed_domains":["docs.gtk.org"],"excluded_domains":["a.test"],"queries":["gtk4 css"],"query":"one"})"},
      {"web research wrong types", web_research_read,
       R"({"queries":"gtk","allowed_domains":{"a":1},"excluded_domains":7,"query":["q"]})", kEmptyWebResearch},
      {"web research nulls", web_research_read,
       R"({"queries":null,"allowed_domains":null,"excluded_domains":null,"query":null})", kEmptyWebResearch},
  };
  return table;
}

TEST(LooseToolInputs, OddArgumentsReadAsTheyAlwaysDidAndAreNeverRefused) {
  for (const Case& c : cases()) {
    const Json arguments = Json::parse(c.arguments);
    EXPECT_EQ(c.read(arguments).dump(), Json::parse(c.read_as).dump()) << c.name << ": " << c.arguments;
  }
}

}  // namespace
}  // namespace quorvex::tools
