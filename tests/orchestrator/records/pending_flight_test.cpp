#include "orchestrator/records/pending_flight.h"

#include <gtest/gtest.h>

#include <string>

#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

TEST(PendingFlightRecord, AMessageFlightKeyOrderAndAnyOrderOnReading) {
  const PendingFlight flight = MessageFlight{"x", "a"};
  EXPECT_EQ(*write_pending_flight(flight),
            "{\n"
            "  \"kind\": \"message\",\n"
            "  \"text\": \"x\",\n"
            "  \"slot\": \"a\"\n"
            "}");
  auto read = read_pending_flight(R"({"slot": "a", "text": "x", "kind": "message"})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, flight);
}

TEST(PendingFlightRecord, AParallelFlightAndItsHandoffs) {
  auto empty = read_pending_flight(R"({"kind": "parallel", "handoffs": []})");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*write_pending_flight(*empty), "{\n  \"kind\": \"parallel\",\n  \"handoffs\": []\n}");

  auto two = read_pending_flight(
      R"({"kind": "parallel", "handoffs": [{"text": "t1", "slot": "a", "extra": 1}, {"slot": "b", "text": "t2"}]})");
  ASSERT_TRUE(two.ok()) << two.error();
  EXPECT_EQ(*two, PendingFlight(ParallelFlight{{{"a", "t1"}, {"b", "t2"}}}));
  EXPECT_EQ(*write_pending_flight(*two),
            "{\n"
            "  \"kind\": \"parallel\",\n"
            "  \"handoffs\": [\n"
            "    {\n"
            "      \"slot\": \"a\",\n"
            "      \"text\": \"t1\"\n"
            "    },\n"
            "    {\n"
            "      \"slot\": \"b\",\n"
            "      \"text\": \"t2\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(PendingFlightRecord, ReadingRules) {
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {R"({"kind": "Message", "text": "x", "slot": "a"})", "unknown variant `Message`, expected `message` or `parallel`"},
      {R"({"kind": " message", "text": "x", "slot": "a"})",
       "unknown variant ` message`, expected `message` or `parallel`"},
      {R"({"text": "x", "slot": "a"})", "missing field `kind`"},
      {R"({"kind": "message", "kind": "message", "text": "x", "slot": "a"})", "duplicate field `kind`"},
      {R"({"kind": 1, "text": "x", "slot": "a"})", "invalid type"},
      {R"({"kind": "message", "text": "x"})", "missing field `slot`"},
      {R"({"kind": "message", "text": "x", "slot": "a", "text": "y"})", "duplicate field `text`"},
      {R"({"kind": "parallel"})", "missing field `handoffs`"},
      {R"({"kind": "parallel", "handoffs": [{"slot": "a"}]})", "missing field `text`"},
      {R"({"kind": "parallel", "handoffs": [{"slot": 1, "text": "t"}]})", "invalid type: integer `1`, expected a string"},
      {R"({"kind": "message", "text": "x", "slot": "a", "other": [1]})", "<ok>"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_pending_flight(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(PendingFlightRecord, TheThreadOfASlot) {
  OrchestratorSession session;
  session.coding_thread_id = "  thread-a ";
  struct Case {
    std::optional<std::string> thread_b;
    const char* slot;
    std::optional<std::string> thread;
  } cases[] = {
      {"   ", " B ", std::nullopt},        // blank thread B
      {std::nullopt, "b", std::nullopt},  // no fallback to thread A
      {"tb", "b", "tb"},
      {"tb", "\tB\n", "tb"},
      {"tb", "c", "thread-a"},
      {"tb", "", "thread-a"},
      {"tb", "A", "thread-a"},
      {"tb", "bb", "thread-a"},
  };
  for (const auto& c : cases) {
    session.coding_thread_id_b = c.thread_b;
    EXPECT_EQ(coding_thread_for_slot(session, c.slot), c.thread) << '"' << c.slot << '"';
  }
  session.coding_thread_id = std::nullopt;
  EXPECT_EQ(coding_thread_for_slot(session, "a"), std::nullopt);
}

TEST(PendingFlightRecord, AFlightWhoseReplyWasRecordedIsNotKept) {
  const PendingFlight message = MessageFlight{"fix it", "a"};
  const bool yes[] = {true};
  const bool no[] = {false};
  EXPECT_EQ(flight_to_keep_on_pause(message, yes), std::nullopt);  // the reply arrived in full
  EXPECT_EQ(flight_to_keep_on_pause(message, no), message);        // cut short: sent again on resume
  EXPECT_EQ(flight_to_keep_on_pause(message, {}), message);

  const PendingFlight parallel = ParallelFlight{{{"a", "one"}, {"b", "two"}, {"a", "three"}}};
  const bool middle[] = {true, false, true};
  EXPECT_EQ(flight_to_keep_on_pause(parallel, middle), PendingFlight(ParallelFlight{{{"b", "two"}}}));
  const bool first[] = {true};
  EXPECT_EQ(flight_to_keep_on_pause(parallel, first),
            PendingFlight(ParallelFlight{{{"b", "two"}, {"a", "three"}}}));
  const bool all[] = {true, true, true};
  EXPECT_EQ(flight_to_keep_on_pause(parallel, all), std::nullopt);
  EXPECT_EQ(flight_to_keep_on_pause(ParallelFlight{}, {}), std::nullopt);
}

}  // namespace
}  // namespace quorvex::orchestrator
