#include "terminal/run_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/text.h"
#include "terminal/output_scan.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

ParseErrorRecord at(std::string path, std::uint32_t line) {
  return ParseErrorRecord{"parse_error", std::move(path), line};
}

TEST(CompilerDiagnosticsTest, FindsTheFourLocationForms) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<ParseErrorRecord> expected;
  };
  const Case cases[] = {
      {"framed, blanks inside the brackets",
       "  \xE2\x95\xAD\xE2\x94\x80[  src/app.tsx:12:5  ]\n",
       {at("src/app.tsx", 12)}},
      {"arrow", "error[E0308]: mismatched types\n  --> src/main.rs:4:9\n", {at("src/main.rs", 4)}},
      {"file:line:col", "src/index.ts:3:14 - error TS2322\n", {at("src/index.ts", 3)}},
      {"file(line,col)", "src/index.ts(7,2): error TS1005\n", {at("src/index.ts", 7)}},
      {"same file and line in two forms gives one record",
       "a/b.ts(3,1): x\na/b.ts:3:1 y\n",
       {at("a/b.ts", 3)}},
      {"line 0 dropped", "main.c:0:1: note\n", {}},
      {"line beyond 32 bits dropped", "main.c:99999999999:1\n", {}},
      {"no location", "all good\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_compiler_diagnostics(c.output), c.expected) << c.name;
}

TEST(CompilerDiagnosticsTest, OnlyBuildRunsReadLocationsAsFailures) {
  struct Case {
    const char* command;
    bool build;
  };
  const Case cases[] = {
      {"npm run build", true},      {"cargo build --release", true},
      {"npx tsc --noEmit", true},   {"tsc -b", true},
      {"cargo check", true},        {"go build ./...", true},
      {"grep -rn TODO src", false}, {"npx eslint .", false},
      {"npm test", false},          {"ls -la", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_build_run(c.command), c.build) << c.command;
}

TEST(RunAppBuildCheckTest, SettlesTwoSecondsAfterTheFirstAddressOrAtOnceOnADiagnostic) {
  const auto now = Clock::now();
  const auto no_url = evaluate_run_app_build("starting...", std::nullopt, now);
  EXPECT_EQ(no_url.status, "pending");
  EXPECT_FALSE(no_url.settled);
  EXPECT_FALSE(no_url.url_first_seen_at);

  const std::string up = "Serving HTTP on 0.0.0.0 port 8000 (http://0.0.0.0:8000/) ...";
  const auto first = evaluate_run_app_build(up, std::nullopt, now);
  EXPECT_EQ(first.status, "pending");
  EXPECT_EQ(first.url_first_seen_at, now);
  const auto early = evaluate_run_app_build(up, now, now + milliseconds(1999));
  EXPECT_FALSE(early.settled);
  const auto later = evaluate_run_app_build(up, now, now + milliseconds(2000));
  EXPECT_EQ(later.status, "ready");
  EXPECT_TRUE(later.settled);

  const auto broken = evaluate_run_app_build(up + "\nsrc/App.tsx:3:7: error", now, now);
  EXPECT_EQ(broken.status, "failed");
  EXPECT_TRUE(broken.settled);
  EXPECT_EQ(broken.errors, std::vector<ParseErrorRecord>{at("src/App.tsx", 3)});
}

TEST(BoundaryReasonTest, FollowsTheStatus) {
  struct Case {
    const char* status;
    const char* build_status;
    bool has_urls;
    const char* reason;
  };
  const Case cases[] = {
      {"completed", "", false, "process_exited"},
      {"failed", "failed", true, "process_exited"},
      {"stopped", "", false, "stopped"},
      {"ready_background", "failed", true, "run_app_build_failed"},
      {"ready_background", "ready", true, "app_url_detected"},
      {"ready_background", "", false, "long_running_ready_timeout"},
      {"blocked_for_input", "", false, "stdin_quiet_after_output"},
      {"running", "", true, "running_boundary_timeout"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boundary_reason(c.status, c.build_status, c.has_urls), c.reason)
        << c.status << " " << c.build_status;
  }
}

TEST(SessionChatCheckTest, ACallerNamingAChatActsOnlyOnThatChatsSessions) {
  const std::optional<std::string> bound = "chat-1";
  EXPECT_TRUE(check_session_chat(bound, std::nullopt).ok());
  EXPECT_TRUE(check_session_chat(bound, "  ").ok());
  EXPECT_TRUE(check_session_chat(bound, " chat-1 ").ok());
  EXPECT_TRUE(check_session_chat(std::string(" chat-1\t"), "chat-1").ok());
  auto other = check_session_chat(bound, "chat-2");
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "Terminal session is not bound to this chat.");
  EXPECT_FALSE(check_session_chat(std::nullopt, "chat-1").ok());
}

TEST(OutputScanTest, FindsAddressesAndLocationsCutAcrossPiecesAndThroughControlSequences) {
  const std::string output =
      "\x1b[32m  Local:\x1b[0m   http://localhost:5173/\n"
      "src/App.tsx:3:7: error\n"
      "again http://localhost:5173/ and https://example.com/x\n";
  // Every cut of the output into two pieces gives the same findings as the whole.
  for (std::size_t cut = 0; cut <= output.size(); ++cut) {
    OutputScan scan(true);
    const auto now = Clock::now();
    scan.add(output.substr(0, cut), now);
    scan.add(output.substr(cut), now);
    scan.finish(now);
    EXPECT_EQ(scan.urls(), (std::vector<std::string>{"http://localhost:5173/", "https://example.com/x"}))
        << "cut at " << cut;
    EXPECT_EQ(scan.diagnostics(), std::vector<ParseErrorRecord>{at("src/App.tsx", 3)}) << "cut at " << cut;
    EXPECT_TRUE(scan.has_visible_output());
  }
}

TEST(OutputScanTest, FindsTheAddressesOfTheWholeTextHoweverItIsCut) {
  // Words are split at ASCII and Unicode white space; a word's address may be cut anywhere, sit beside
  // characters of several bytes, bytes that are not UTF-8, or quotes and brackets that are trimmed.
  const std::string nbsp = "\xC2\xA0", line_separator = "\xE2\x80\xA8", ideographic = "\xE3\x80\x80";
  const std::string texts[] = {
      "123\n4567890\nhttp://a.test/1\n1234567 https://b.test/x?y=1\n",
      "(http://c.test/p), 'https://d.test/'; `http://e.test`" + nbsp + "http://f.test/" + line_separator +
          "\xC3\xA9http://not.test/ http://g.test/\xC3\xA9\xE2\x82\xAC" + ideographic + "https://h.test/",
      "\xFF\x80http://i.test/ \x80 http://j.test/ \xE2\x80 http://k.test/ \xE2\x80\xA8\x80http://l.test/ x",
      "xhttp://m.test/ http:/ http:// https:// http://n.test/ http://a.test/1 http://o.test/" + nbsp,
      "no address here, only words: the httpd, which is http-like\n",
      "\xF0\x9F\x98\x80http://p.test/\xF0\x9F\x98\x80 " + nbsp + nbsp + "https://q.test/" + nbsp + "tail",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> expected = extract_urls(text);
    const auto scanned = [&](const std::vector<std::size_t>& cuts) {
      OutputScan scan(false);
      const auto now = Clock::now();
      std::size_t from = 0;
      for (const std::size_t cut : cuts) {
        scan.add(std::string_view(text).substr(from, cut - from), now);
        from = cut;
      }
      scan.add(std::string_view(text).substr(from), now);
      scan.finish(now);
      return scan.urls();
    };
    // The pieces hold whole characters, as the reader hands them on: no cut before a continuation byte
    // of a well-formed character.
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at <= text.size();) {
      cuts.push_back(at);
      if (at == text.size()) break;
      char32_t code = 0;
      at += std::max<std::size_t>(1, decode_utf8_at(text, at, code));
    }
    EXPECT_EQ(scanned({}), expected) << text;
    for (std::size_t first = 0; first < cuts.size(); ++first) {
      EXPECT_EQ(scanned({cuts[first]}), expected) << text << " cut at " << cuts[first];
      for (std::size_t second = first; second < cuts.size(); second += 3) {
        EXPECT_EQ(scanned({cuts[first], cuts[second]}), expected)
            << text << " cut at " << cuts[first] << " and " << cuts[second];
      }
    }
  }
}

TEST(OutputScanTest, AWordCarriedPastItsLimitIsNotLookedAtAndOneInAPieceIs) {
  const std::string long_address = "http://long.test/" + std::string(OutputScan::kMaxCarry, 'a');
  const auto now = Clock::now();
  {
    OutputScan scan(false);
    scan.add("x " + long_address + " http://short.test/ y", now);
    scan.finish(now);
    EXPECT_EQ(scan.urls(), (std::vector<std::string>{long_address, "http://short.test/"}));
  }
  {
    OutputScan scan(false);
    scan.add("x " + long_address.substr(0, 100), now);
    scan.add(long_address.substr(100), now);
    scan.add(" http://short.test/ y", now);
    scan.finish(now);
    EXPECT_EQ(scan.urls(), std::vector<std::string>{"http://short.test/"});
  }
}

TEST(OutputScanTest, VisibleOutputIgnoresBlanksAndControlSequences) {
  OutputScan scan(false);
  const auto now = Clock::now();
  scan.add("\x1b[2J\x1b[H \r\n\t", now);
  EXPECT_FALSE(scan.has_visible_output());
  scan.add("\x1b[1m", now);
  EXPECT_FALSE(scan.has_visible_output());
  scan.add("?", now);
  EXPECT_TRUE(scan.has_visible_output());
}

TEST(OutputScanTest, LocationsAreNotReadWhenTheRunIsNotABuild) {
  OutputScan scan(false);
  scan.add("src/a.ts:1:1: warning\n", Clock::now());
  scan.finish(Clock::now());
  EXPECT_TRUE(scan.diagnostics().empty());
}

TEST(OutputScanTest, KeepsItsFindingsBounded) {
  OutputScan scan(true);
  const auto now = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    scan.add("http://host/" + std::to_string(i) + " file" + std::to_string(i) +
                 ".c:" + std::to_string(i + 1) + ":1\n",
             now);
  }
  EXPECT_EQ(scan.urls().size(), OutputScan::kMaxUrls);
  EXPECT_EQ(scan.diagnostics().size(), OutputScan::kMaxDiagnostics);
}

TEST(BoundaryReportJsonTest, WritesTheTextAndTheRunResultInTheirFieldOrder) {
  TerminalEvent event;
  event.status = "ready_background";
  event.reason = "run_app_build_failed";
  event.command = "npm run dev";
  event.cwd = "/w";
  event.session_id = "desktoppty_1";
  event.intent = "run_app";
  event.detected_urls = {"http://127.0.0.1:5173/"};
  event.recent_output = "up\n";
  event.run_app_build_status = "failed";
  event.run_app_build_errors = {at("src/a.ts", 3)};
  event.stdin_policy = "closed";
  event.spawn_modality = "pty_server";
  event.pid = 42;
  EXPECT_EQ(boundary_report_json(BoundaryReport{"Terminal Command Receipt\n", event}),
            R"({"text":"Terminal Command Receipt\n","boundary":{"status":"ready_background",)"
            R"("reason":"run_app_build_failed","command":"npm run dev","cwd":"/w","sessionId":"desktoppty_1",)"
            R"("intent":"run_app","exitCode":null,"detectedUrls":["http://127.0.0.1:5173/"],"recentOutput":"up\n",)"
            R"("runAppBuildStatus":"failed","runAppBuildErrors":[{"kind":"parse_error","path":"src/a.ts","line":3}],)"
            R"("stdinPolicy":"closed","spawnModality":"pty_server","pid":42}})");
  TerminalEvent ended;
  ended.exit_code = -2;
  EXPECT_EQ(boundary_report_json(BoundaryReport{"", ended}),
            R"({"text":"","boundary":{"status":"","reason":"","command":"","cwd":"","sessionId":"","intent":"",)"
            R"("exitCode":-2,"detectedUrls":[],"recentOutput":"","runAppBuildStatus":"","runAppBuildErrors":[],)"
            R"("stdinPolicy":"","spawnModality":"","pid":null}})");
}

TEST(BoundaryReportJsonTest, AnIllFormedReceiptTextIsRepairedAsTheBoundaryIs) {
  TerminalEvent raw;
  raw.command = "printf '\xff'";
  EXPECT_EQ(boundary_report_json(BoundaryReport{"out \xc3\n", raw}),
            "{\"text\":\"out \xEF\xBF\xBD\\n\",\"boundary\":{\"status\":\"\",\"reason\":\"\",\"command\":\"printf '\xEF\xBF\xBD'\","
            "\"cwd\":\"\",\"sessionId\":\"\",\"intent\":\"\",\"exitCode\":null,\"detectedUrls\":[],\"recentOutput\":\"\","
            "\"runAppBuildStatus\":\"\",\"runAppBuildErrors\":[],\"stdinPolicy\":\"\",\"spawnModality\":\"\",\"pid\":null}}");
}

TEST(BoundaryReportJsonTest, ARecordMadeValidUtf8WritesTheSameTextsAsTheRawOne) {
  TerminalEvent raw;
  raw.command = "printf '\xff'";
  raw.cwd = "/w/\xc3";
  raw.recent_output = "a\xe2\x82z";
  raw.detected_urls = {"http://h/\xff"};
  raw.run_app_build_errors = {at("b\xffz.ts", 2)};
  const TerminalEvent valid = with_valid_utf8(raw);
  EXPECT_EQ(valid.command, "printf '\xEF\xBF\xBD'");
  EXPECT_EQ(valid.recent_output, "a\xEF\xBF\xBD\xEF\xBF\xBDz");  // each ill-formed byte
  EXPECT_EQ(valid.run_app_build_errors[0].path, "b\xEF\xBF\xBDz.ts");
  EXPECT_EQ(terminal_event_json(valid), terminal_event_json(raw));
  EXPECT_EQ(with_valid_utf8(valid), valid);
}

}  // namespace
}  // namespace quorvex::terminal
