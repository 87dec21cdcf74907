#pragma once
// A microphone for tests that ALSA (and so PortAudio) opens as the default capture device.
//
// FileMicrophone writes a private ALSA configuration whose default capture PCM is a `plug`
// (16 kHz, signed 16-bit little-endian, 1 or 2 channels) over a test capture device that reads a
// FIFO (tests/alsa_microphone). A feeder thread writes the FIFO at real-time pace in 5 ms blocks:
// the queued segments in order, and silence while the queue is empty, like a live microphone in a
// quiet room; the device delivers exactly what was written, paced by the writer. Point ALSA at it
// by setting ALSA_CONFIG_PATH to alsa_config_path() (EnvGuard for this process, the options'
// environment for a test host).
//
// The device opens the FIFO when capture starts; a stream that stops and another that starts later
// each get the feed from where it is. close() is the device going away: once the queued segments
// have been written the feed ends, and from then on the device delivers silence as fast as it is
// read (also to streams started later).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace quorvex::testing {

inline constexpr unsigned kFileMicrophoneRate = 16000;

// Speech as 16 kHz mono signed 16-bit samples, spoken by espeak-ng and converted by sox; throws
// std::runtime_error when either program fails.
std::vector<std::int16_t> spoken_samples(std::string_view words);
// The same speech without the speaker's own silence before and after it, its loudest sample at
// `peak` (0..1 of full scale).
std::vector<std::int16_t> spoken_samples_at(std::string_view words, double peak);
// A sine tone of `frequency` Hz at `amplitude` (0..1 of full scale).
std::vector<std::int16_t> tone_samples(std::chrono::milliseconds length, double frequency, double amplitude);

class FileMicrophone {
 public:
  // `channels` is what the device captures (1 or 2); mono segments are written to every channel.
  explicit FileMicrophone(unsigned channels = 1);
  ~FileMicrophone();
  FileMicrophone(const FileMicrophone&) = delete;
  FileMicrophone& operator=(const FileMicrophone&) = delete;

  // The value for ALSA_CONFIG_PATH.
  std::string alsa_config_path() const;
  unsigned channels() const { return channels_; }

  // Queue mono samples (16 kHz) to be played after what is queued already.
  void feed(std::vector<std::int16_t> samples);
  void feed_speech(std::string_view words) { feed(spoken_samples(words)); }
  void feed_silence(std::chrono::milliseconds length);
  void feed_tone(std::chrono::milliseconds length, double frequency, double amplitude) {
    feed(tone_samples(length, frequency, amplitude));
  }

  // Blocks until every queued segment has been written to a reader (or `limit` passed); false
  // on timeout.
  bool wait_until_played(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Ends the feed after the queued segments: the device is gone.
  void close();

  // Everything written to readers so far, as frames interleaved in the device's channels, in
  // order (idle silence included).
  std::vector<std::int16_t> written() const;
  // How many times a reader opened the device.
  int readers_seen() const;

 private:
  void run();
  bool wait_for_reader(int& fd);
  void write_to_reader(int fd);

  const unsigned channels_;
  TempDir folder_;
  std::filesystem::path fifo_;
  std::filesystem::path config_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::int16_t> queued_;  // mono samples still to play
  std::vector<std::int16_t> written_;
  int readers_seen_ = 0;
  bool closing_ = false;   // close(): end after the queue
  bool stopping_ = false;  // the destructor: end now
  std::thread feeder_;
};

// An ALSA configuration with no capture device at all (PortAudio finds no devices; it aborts the
// process when the configuration defines no PCM, so this names a card that does not exist).
// Writes it into `folder` and returns the value for ALSA_CONFIG_PATH.
std::string no_microphone_alsa_config(const std::filesystem::path& folder);

}  // namespace quorvex::testing
