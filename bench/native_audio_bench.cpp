// CPU of capturing the microphone through our PortAudio layer, side by side with arecord capturing
// the same device to a file.
//
//   native_audio_bench [seconds=20] [pairs=5]
//
// The bench plays speech and pauses through the file-backed test microphone (tests/testing/
// file_microphone.h) at real-time pace and runs two capture programs in turn (ours, arecord, ours,
// ...), each in a child process of its own that records `seconds` of that audio. Ours opens the
// default input as a recording does (two channels through the plug), downmixes each block to mono,
// keeps the samples, computes the block's level and marks a level event at most every 48 ms, and
// at the end encodes the WAV file and writes it; arecord writes `-f S16_LE -r 16000 -c 1` to a
// file. Each child's whole CPU time (its rusage) is compared as a share of one core; the bench
// prints each side's runs, the ratio ours/arecord of each pair as min / median / max, the spacing
// of our level events and the machine's load.
//
//   native_audio_bench --capture <seconds> <wav path>   (the child that captures through our layer)

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/microphone_wav.h"
#include "audio/mono_samples.h"
#include "audio/portaudio_microphones.h"
#include "bench_child_process.h"
#include "spread.h"
#include "testing/file_microphone.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using quorvex::bench::spread_of;
using Clock = std::chrono::steady_clock;

constexpr auto kLevelSpacing = 48ms;

// The capture side of a recording without chunking: everything the callback touches is allocated
// before the stream starts.
struct CaptureState {
  explicit CaptureState(std::size_t room_frames, std::size_t room_events)
      : pending(room_frames), mono(16384), level_times(room_events) {}
  std::vector<std::int16_t> pending;
  std::vector<std::int16_t> mono;
  std::vector<Clock::time_point> level_times;
  std::atomic<std::size_t> frames{0};
  std::size_t events = 0;
  Clock::time_point last_level;
  unsigned channels = 1;
  float last_level_value = 0;
};

int capture(double seconds, const std::string& wav_path) {
  auto microphones = quorvex::audio::new_portaudio_microphones();
  auto input = microphones->default_input();
  if (!input.ok() || !input->has_value()) {
    std::fprintf(stderr, "no default input: %s\n", input.ok() ? "none" : input.error().c_str());
    return 1;
  }
  const quorvex::audio::InputConfig config = **input;
  const auto wanted = static_cast<std::size_t>(seconds * config.sample_rate);
  CaptureState state(wanted + 16384, static_cast<std::size_t>(seconds * 1000 / 48) + 64);
  state.channels = config.channels;
  state.last_level = Clock::now();
  auto on_block = [&state](const void* samples, std::size_t count) {
    const std::span<const std::int16_t> block(static_cast<const std::int16_t*>(samples), count);
    const std::size_t frames_in_block = (count + state.channels - 1) / state.channels;
    if (frames_in_block > state.mono.size()) return;
    const auto mono = quorvex::audio::downmix_block(block, state.channels, state.mono.data());
    const std::size_t at = state.frames.load(std::memory_order_relaxed);
    const std::size_t kept = std::min(mono.frames, state.pending.size() - at);
    std::copy_n(state.mono.begin(), kept, state.pending.begin() + static_cast<std::ptrdiff_t>(at));
    const auto now = Clock::now();
    if (mono.frames > 0 && now - state.last_level >= kLevelSpacing && state.events < state.level_times.size()) {
      state.last_level = now;
      state.last_level_value = quorvex::audio::level_of_rms(mono.rms);
      state.level_times[state.events++] = now;
    }
    state.frames.store(at + kept, std::memory_order_release);
  };
  auto on_error = [](std::string_view error) { std::fprintf(stderr, "stream error: %.*s\n", int(error.size()), error.data()); };
  auto stream = microphones->build_stream(config, on_block, on_error);
  if (!stream.ok() || !(*stream)->start().ok()) {
    std::fprintf(stderr, "the stream did not start\n");
    return 1;
  }
  while (state.frames.load(std::memory_order_acquire) < wanted) std::this_thread::sleep_for(100ms);
  stream->reset();
  auto wav = quorvex::audio::finalize_microphone_wav(
      std::span<const std::int16_t>(state.pending.data(), state.frames.load()), config.sample_rate);
  if (!wav.ok()) return 1;
  std::ofstream(wav_path, std::ios::binary) << *wav;
  // Level spacing: the gaps between consecutive level events, in milliseconds.
  std::vector<double> gaps;
  for (std::size_t i = 1; i < state.events; ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(state.level_times[i] - state.level_times[i - 1]).count());
  }
  const auto spread = spread_of(gaps);
  std::printf("%zu %.1f %.1f %.1f\n", state.events, spread.min, spread.median, spread.max);
  return 0;
}

double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--capture") return capture(std::atof(argv[2]), argv[3]);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 5;

  quorvex::testing::FileMicrophone microphone;
  ::setenv("ALSA_CONFIG_PATH", microphone.alsa_config_path().c_str(), 1);
  quorvex::testing::TempDir folder;
  const std::vector<std::int16_t> speech = quorvex::testing::spoken_samples(
      "the recording goes on while each chunk is transcribed, and the level moves with the voice");
  const auto keep_fed = [&] {
    // Enough speech and pauses queued for the whole run.
    const double total = (seconds + 2) * 2 * pairs + 4;
    for (double queued = 0; queued < total;) {
      microphone.feed(speech);
      microphone.feed_silence(700ms);
      queued += static_cast<double>(speech.size()) / quorvex::testing::kFileMicrophoneRate + 0.7;
    }
  };
  keep_fed();

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string duration = std::to_string(seconds);
  const std::string ours_wav = (folder.path() / "ours.wav").string();
  const std::string arecord_wav = (folder.path() / "arecord.wav").string();
  std::vector<double> ours_cpu;
  std::vector<double> arecord_cpu;
  std::vector<double> ratios;
  std::vector<std::string> level_rows;
  const double load_before = load_average();
  for (int pair = 0; pair < pairs; ++pair) {
    const auto ours = quorvex::bench::run_child({self, "--capture", duration, ours_wav});
    const auto theirs = quorvex::bench::run_child({"arecord", "-q", "-D", "default", "-f", "S16_LE", "-r", "16000",
                                                   "-c", "1", "-d", std::to_string(static_cast<int>(seconds)),
                                                   arecord_wav});
    if (ours.exit_code != 0 || theirs.exit_code != 0) {
      std::fprintf(stderr, "a capture failed (ours %d, arecord %d)\n", ours.exit_code, theirs.exit_code);
      return 1;
    }
    const double ours_share = ours.whole_cpu_seconds / seconds;
    const double theirs_share = theirs.whole_cpu_seconds / seconds;
    ours_cpu.push_back(ours_share);
    arecord_cpu.push_back(theirs_share);
    ratios.push_back(ours_share / theirs_share);
    level_rows.push_back(ours.output);
    std::printf("pair %d: ours %.4f of a core, arecord %.4f, ratio %.2f; level events (count, gap ms min median max): %s",
                pair + 1, ours_share, theirs_share, ours_share / theirs_share, ours.output.c_str());
    std::fflush(stdout);
  }
  const auto ours_spread = spread_of(ours_cpu);
  const auto arecord_spread = spread_of(arecord_cpu);
  const auto ratio_spread = spread_of(ratios);
  std::printf("%g s of audio x %d pairs; load average %.2f before, %.2f after\n", seconds, pairs, load_before,
              load_average());
  std::printf("ours    CPU share of one core: min %.4f median %.4f max %.4f\n", ours_spread.min, ours_spread.median,
              ours_spread.max);
  std::printf("arecord CPU share of one core: min %.4f median %.4f max %.4f\n", arecord_spread.min,
              arecord_spread.median, arecord_spread.max);
  std::printf("ratio ours/arecord: min %.2f median %.2f max %.2f (goal <= 2): %s\n", ratio_spread.min,
              ratio_spread.median, ratio_spread.max, ratio_spread.median <= 2 ? "ok" : "over");
  return 0;
}
