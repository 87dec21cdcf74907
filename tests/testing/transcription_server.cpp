#include "testing/transcription_server.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/base64.h"
#include "support/json.h"

namespace quorvex::testing {
namespace {

constexpr const char* kPath = "/api/v1/audio/transcriptions";

std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
std::uint16_t read_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void read_wav(const std::string& wav, HeardChunk& chunk) {
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return;
  const std::uint32_t data_size = read_u32(wav, 40);
  chunk.sample_rate = read_u32(wav, 24);
  chunk.wav_ok = read_u16(wav, 20) == 1 && read_u16(wav, 22) == 1 && read_u16(wav, 34) == 16 &&
                 read_u32(wav, 4) == wav.size() - 8 && data_size == wav.size() - 44;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    chunk.samples.push_back(static_cast<std::int16_t>(read_u16(wav, at)));
  }
}

}  // namespace

std::string loudness_word(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  return "loud" + std::to_string(static_cast<int>(std::lround(peak / 3276.7)));
}

std::string transcript_reply(const std::string& text) { return Json{{"text", text}}.dump(); }

TranscriptionServer::TranscriptionServer()
    : reply_([](const HeardChunk& chunk) { return TranscriptionReply{200, transcript_reply(loudness_word(chunk.samples))}; }) {
  server_.route("POST", kPath, [this](const RecordedRequest& request, HttpResponseWriter& out) {
    HeardChunk chunk;
    chunk.authorization = request.header("Authorization");
    chunk.raw_body = request.body;
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_object()) {
      chunk.model = body.value("model", "");
      const Json audio = body.value("input_audio", Json::object());
      chunk.format = audio.value("format", "");
      if (auto wav = base64_decode(audio.value("data", ""))) read_wav(*wav, chunk);
    }
    const TranscriptionReply reply = answer(chunk);
    out.respond(reply.status, reply.body, "application/json");
  });
}

TranscriptionReply TranscriptionServer::answer(const HeardChunk& chunk) {
  Reply reply;
  {
    std::lock_guard lock(mutex_);
    heard_.push_back(chunk);
    reply = reply_;
  }
  return reply(chunk);
}

void TranscriptionServer::set_reply(Reply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

std::string TranscriptionServer::url() const { return server_.url(kPath); }
std::string TranscriptionServer::chat_completions_url() const { return server_.url("/api/v1/chat/completions"); }

std::vector<HeardChunk> TranscriptionServer::heard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

}  // namespace quorvex::testing
