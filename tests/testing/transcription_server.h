#pragma once
// A transcription endpoint on 127.0.0.1 speaking the real request and reply: it reads the JSON
// body, decodes the Base64 WAV and answers what the test scripts for that chunk. By default a
// chunk's text says how loud it was ("loud3" for a peak near 30 % of full scale), so a test that
// speaks each part of a recording at its own volume can read the order of the chunks in the text.
//
//   TranscriptionServer endpoint;
//   endpoint.set_reply([](const HeardChunk& chunk) { return TranscriptionReply{500, R"({"message":"busy"})"}; });
//   ... record against endpoint.url() ...
//   EXPECT_EQ(endpoint.heard()[0].model, "whisper");

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testing/local_http_server.h"

namespace quorvex::testing {

struct HeardChunk {
  std::string authorization;  // the Authorization header as sent
  std::string model;
  std::string format;         // input_audio.format
  bool wav_ok = false;        // a 44-byte PCM header, mono, 16 bits, data size matching the samples
  std::uint32_t sample_rate = 0;
  std::vector<std::int16_t> samples;
  std::string raw_body;
};

struct TranscriptionReply {
  int status = 200;
  std::string body;
};

// "loud<k>": k is the chunk's peak as tenths of full scale, rounded ("loud0" for silence).
std::string loudness_word(const std::vector<std::int16_t>& samples);
// {"text": <text>}
std::string transcript_reply(const std::string& text);

class TranscriptionServer {
 public:
  using Reply = std::function<TranscriptionReply(const HeardChunk&)>;
  TranscriptionServer();

  void set_reply(Reply reply);
  // The endpoint's full address, and the chat-completions address on the same host (for
  // QUORVEX_OPENROUTER_URL, whose transcription address is this one).
  std::string url() const;
  std::string chat_completions_url() const;
  std::vector<HeardChunk> heard() const;

 private:
  TranscriptionReply answer(const HeardChunk& chunk);
  mutable std::mutex mutex_;
  Reply reply_;
  std::vector<HeardChunk> heard_;
  LocalHttpServer server_;  // last: stops before what its handler uses goes
};

}  // namespace quorvex::testing
