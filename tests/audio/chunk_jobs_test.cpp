#include "audio/chunk_jobs.h"

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/microphone_wav.h"
#include "support/base64.h"
#include "support/json.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"

namespace quorvex::audio {
namespace {

using testing::HttpResponseWriter;
using testing::RecordedRequest;

// The WAV a request carries, or "" when the body is not a transcription request.
std::string wav_of(const RecordedRequest& request) {
  auto body = parse_json(request.body);
  if (!body.ok() || !body->is_object()) return "";
  const Json& audio = (*body)["input_audio"];
  if (!audio.is_object() || !audio["data"].is_string()) return "";
  return base64_decode(audio["data"].get<std::string>()).value_or("");
}

// The chunks of these tests carry their sequence number as their first sample.
int marker_of(const RecordedRequest& request) {
  const std::string wav = wav_of(request);
  if (wav.size() < 46) return -1;
  return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44]) | (static_cast<unsigned char>(wav[45]) << 8));
}

std::optional<std::string> filed_error(RecordingParts& parts) {
  auto slot = parts.error.lock();
  return slot.ok() ? **slot : std::nullopt;
}

std::vector<std::uint32_t> filed_numbers(RecordingParts& parts) {
  std::vector<std::uint32_t> numbers;
  auto transcripts = parts.transcripts.lock();
  if (transcripts.ok()) {
    for (const auto& [sequence, text] : **transcripts) numbers.push_back(sequence);
  }
  return numbers;
}

CapturedChunk chunk_numbered(std::uint32_t sequence) {
  return {std::vector<std::int16_t>{static_cast<std::int16_t>(sequence), 100, -100, 0}, sequence};
}

// Holds requests until it is opened.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_cv_.wait(lock, [this] { return opened_; });
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      opened_ = true;
    }
    opened_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_cv_;
  bool opened_ = false;
};

class ChunkJobsTest : public ::testing::Test {
 protected:
  // A failed assertion must not leave a request held while the runtime joins its threads.
  ~ChunkJobsTest() override { gate_.open(); }

  ChunkJobContext context() {
    ChunkJobContext jobs;
    jobs.runtime = &runtime_;
    jobs.parts = parts_;
    jobs.settings = {"sk-local-test", "local-whisper", server_.url("/transcribe")};
    jobs.service = {server_.url("/api/v1/audio/transcriptions"), "https://quorvex.dev"};
    jobs.sample_rate = 16'000;
    return jobs;
  }

  // What the stop does: every encoding, then every transcription.
  void wait_for_jobs() {
    parts_->encode_latch.wait();
    parts_->transcription_latch.wait();
  }

  void answer_words(bool held = false) {
    Gate* gate = held ? &gate_ : nullptr;
    server_.route("POST", "/transcribe", [gate](const RecordedRequest& request, HttpResponseWriter& out) {
      if (gate != nullptr) gate->pass();
      out.respond(200, R"({"text":"  word)" + std::to_string(marker_of(request)) + R"(  "})", "application/json");
    });
  }

  std::string joined() {
    auto text = join_chunk_transcripts(*parts_);
    return text.ok() ? *text : "<" + text.error() + ">";
  }

  Gate gate_;
  testing::LocalHttpServer server_;
  std::shared_ptr<RecordingParts> parts_ = std::make_shared<RecordingParts>(Clock::now());
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 4}};  // goes before the server
};

TEST_F(ChunkJobsTest, AChunksTextIsFiledUnderItsNumber) {
  answer_words();
  const CapturedChunk chunk = chunk_numbered(7);
  spawn_chunk_encode(context(), chunk);
  wait_for_jobs();

  EXPECT_EQ(joined(), "word7");
  EXPECT_EQ(filed_numbers(*parts_), std::vector<std::uint32_t>{7});
  EXPECT_TRUE(failed_chunks(*parts_).empty());
  EXPECT_FALSE(filed_error(*parts_).has_value());
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(wav_of(requests[0]), *finalize_microphone_wav(chunk.samples, 16'000));
}

TEST_F(ChunkJobsTest, ChunksFinishingOutOfOrderAreJoinedInSequenceOrderBesideTheFailedOne) {
  server_.route("POST", "/transcribe", [this](const RecordedRequest& request, HttpResponseWriter& out) {
    const int marker = marker_of(request);
    if (marker == 1) {
      // The first chunk answers last.
      testing::eventually([this] { return filed_numbers(*parts_).size() == 2 && !failed_chunks(*parts_).empty(); });
    }
    if (marker == 3) {
      out.respond(500, R"({"error":{"message":"quota exceeded"}})", "application/json");
      return;
    }
    out.respond(200, R"({"text":"word)" + std::to_string(marker) + R"("})", "application/json");
  });
  for (std::uint32_t sequence = 1; sequence <= 4; ++sequence) spawn_chunk_encode(context(), chunk_numbered(sequence));
  wait_for_jobs();

  EXPECT_EQ(joined(), "word1 word2 word4");
  const auto failures = failed_chunks(*parts_);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].sequence, 3U);
  EXPECT_EQ(failures[0].error, "quota exceeded");
  EXPECT_EQ(filed_error(*parts_), "quota exceeded");
  EXPECT_EQ(parts_->encode_latch.count(), 0U);
  EXPECT_EQ(parts_->transcription_latch.count(), 0U);
}

TEST_F(ChunkJobsTest, AStalledServerNeverHoldsUpTheCaller) {
  answer_words(/*held=*/true);
  for (std::uint32_t sequence = 1; sequence <= 3; ++sequence) spawn_chunk_encode(context(), chunk_numbered(sequence));
  // Every chunk is encoded and on the wire while the server holds all three.
  ASSERT_TRUE(testing::eventually([&] { return server_.request_count("/transcribe") == 3; }));
  EXPECT_EQ(parts_->encode_latch.count(), 0U);
  EXPECT_EQ(parts_->transcription_latch.count(), 3U);
  gate_.open();
  wait_for_jobs();
  EXPECT_EQ(joined(), "word1 word2 word3");
}

TEST_F(ChunkJobsTest, AnAbortedRecordingFilesNothingAndStillReleasesItsLatches) {
  answer_words(/*held=*/true);
  spawn_chunk_encode(context(), chunk_numbered(1));
  spawn_chunk_encode(context(), chunk_numbered(2));
  ASSERT_TRUE(testing::eventually([&] { return server_.request_count("/transcribe") == 2; }));
  parts_->stopped = true;
  gate_.open();
  wait_for_jobs();

  EXPECT_EQ(joined(), "");
  EXPECT_TRUE(failed_chunks(*parts_).empty());
  EXPECT_FALSE(filed_error(*parts_).has_value());
}

TEST_F(ChunkJobsTest, AChunkThatCannotBeEncodedIsFiledAndNeverSent) {
  answer_words();
  auto jobs = context();
  jobs.sample_rate = std::numeric_limits<std::uint32_t>::max();  // too fast for the header's byte rate
  spawn_chunk_encode(jobs, chunk_numbered(5));
  wait_for_jobs();

  EXPECT_EQ(filed_error(*parts_), "Could not encode microphone WAV.");
  const auto failures = failed_chunks(*parts_);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].sequence, 5U);
  EXPECT_EQ(server_.request_count("/transcribe"), 0U);
}

TEST_F(ChunkJobsTest, AShutDownRuntimeReleasesTheEncodeLatchAndFilesTheLostChunk) {
  answer_words();
  runtime_.shutdown();
  spawn_chunk_encode(context(), chunk_numbered(2));

  EXPECT_EQ(parts_->encode_latch.count(), 0U);
  EXPECT_EQ(parts_->transcription_latch.count(), 0U);
  EXPECT_EQ(filed_error(*parts_), "Could not start microphone chunk encode.");
  const auto failures = failed_chunks(*parts_);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].sequence, 2U);

  parts_->stopped = true;  // after an abort the lost chunk is not filed
  spawn_chunk_encode(context(), chunk_numbered(3));
  EXPECT_EQ(parts_->encode_latch.count(), 0U);
  EXPECT_EQ(failed_chunks(*parts_).size(), 1U);
}

TEST_F(ChunkJobsTest, AShutdownWhileARequestIsOnTheWireReleasesBothLatches) {
  answer_words(/*held=*/true);
  spawn_chunk_encode(context(), chunk_numbered(1));
  ASSERT_TRUE(testing::eventually([&] { return server_.request_count("/transcribe") == 1; }));
  std::thread opener([&] {
    // The request may hold a blocking thread until its answer: the server answers once shutdown began.
    testing::eventually([&] { return parts_->transcription_latch.count() == 0; }, std::chrono::seconds(5));
    gate_.open();
  });
  runtime_.shutdown();
  opener.join();
  EXPECT_EQ(parts_->encode_latch.count(), 0U);
  EXPECT_EQ(parts_->transcription_latch.count(), 0U);
}

TEST(ChunkTranscriptsTest, TextsAreTrimmedBlankOnesSkippedAndLaterOnesReplace) {
  RecordingParts parts(Clock::now());
  store_chunk_transcript(parts, 2, "  beta\n");
  store_chunk_transcript(parts, 1, "alpha");
  store_chunk_transcript(parts, 4, " \t ");
  store_chunk_transcript(parts, 3, "first");
  store_chunk_transcript(parts, 3, "gamma");
  store_chunk_transcript(parts, 10, "omega");
  EXPECT_EQ(*join_chunk_transcripts(parts), "alpha beta gamma omega");
  EXPECT_EQ(filed_numbers(parts), (std::vector<std::uint32_t>{1, 2, 3, 10}));

  RecordingParts empty(Clock::now());
  EXPECT_EQ(*join_chunk_transcripts(empty), "");
}

TEST(ChunkTranscriptsTest, TheLastErrorWinsAndOnlyChunksWithoutTextCountAsFailed) {
  RecordingParts parts(Clock::now());
  set_audio_error(parts, 4, "first failure");
  set_audio_error(parts, 2, "second failure");
  store_chunk_transcript(parts, 4, "recovered");
  EXPECT_EQ(filed_error(parts), "second failure");
  const auto failures = failed_chunks(parts);
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].sequence, 2U);
  EXPECT_EQ(failures[0].error, "second failure");
}

TEST(ChunkTranscriptsTest, APoisonedTranscriptLockFailsTheJoinAndDropsFilings) {
  RecordingParts parts(Clock::now());
  try {
    auto held = parts.transcripts.lock_or_fatal();
    throw std::runtime_error("failed while holding");
  } catch (const std::runtime_error&) {
  }
  store_chunk_transcript(parts, 1, "lost");
  auto joined = join_chunk_transcripts(parts);
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error(), "native audio transcript lock poisoned");
  set_audio_error(parts, 1, "failure");
  EXPECT_EQ(failed_chunks(parts).size(), 1U);
}

}  // namespace
}  // namespace quorvex::audio
