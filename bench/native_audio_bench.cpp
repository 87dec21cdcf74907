// CPU of recording the microphone through the core, side by side with arecord capturing the same
// device to a file.
//
//   native_audio_bench [seconds=20] [pairs=5]
//
// The bench plays speech and pauses through the file-backed test microphone (tests/testing/
// file_microphone.h) at real-time pace and runs two capture programs in turn (ours, arecord, ours,
// ...), each in a child process of its own that records `seconds` of that audio. Ours is a whole
// recording as the window makes it (start_native_audio_recording, then stop_native_audio_recording):
// the capture pump, levels, chunk cuts at the real thresholds and WAV encoding, with transcription
// sent to a closed local port so that it costs next to nothing; arecord writes `-f S16_LE -r 16000
// -c 1` to a file. Each child's whole CPU time (its rusage) is compared as a share of one core; the
// bench prints each side's runs, the ratio ours/arecord of each pair as min / median / max, the
// spacing of our level events and the machine's load.
//
//   native_audio_bench --capture <seconds>   (the child that records through the core)

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_pump.h"
#include "audio/native_audio_recording.h"
#include "audio/portaudio_microphones.h"
#include "ports/event_sink.h"
#include "runtime/runtime.h"
#include "support/maker_site.h"
#include "bench_child_process.h"
#include "spread.h"
#include "testing/file_microphone.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using quorvex::bench::spread_of;
using Clock = std::chrono::steady_clock;

// Keeps the moment of every level event the recording sends; room for the whole run is made first.
class LevelEventTimes : public quorvex::ports::EventSink {
 public:
  explicit LevelEventTimes(std::size_t room) { times_.reserve(room); }
  quorvex::Status emit(const std::string& event, const quorvex::Json&) override {
    if (event != quorvex::audio::kLevelEvent) return {};
    std::lock_guard lock(mutex_);
    if (times_.size() < times_.capacity()) times_.push_back(Clock::now());
    return {};
  }
  quorvex::Status emit_to(const std::string&, const std::string& event, const quorvex::Json& payload) override {
    return emit(event, payload);
  }
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> times_;
};

quorvex::runtime::Task<void> stop_into(const quorvex::audio::NativeAudioServices* services,
                                       quorvex::audio::NativeAudioRegistry* registry, std::string id,
                                       std::shared_ptr<std::promise<void>> done) {
  co_await quorvex::audio::stop_native_audio_recording(*services, *registry, std::move(id));
  done->set_value();
}

// One recording as the window makes it: start, `seconds` of capture with its levels and chunk cuts,
// stop with the last chunk encoded. Transcription goes to a closed port on this machine, so each
// chunk's request fails at once and the figure is the recording's own work.
int capture(double seconds) {
  quorvex::runtime::Runtime runtime(quorvex::runtime::RuntimeOptions{2, 2});
  auto events = std::make_shared<LevelEventTimes>(static_cast<std::size_t>(seconds * 1000 / 48) + 64);
  quorvex::audio::NativeAudioServices services;
  services.runtime = &runtime;
  services.events = events;
  services.microphones = quorvex::audio::new_portaudio_microphones();
  services.transcription = {"http://127.0.0.1:9/api/v1/audio/transcriptions", std::string(quorvex::kMakerSiteAddress)};
  quorvex::audio::NativeAudioRegistry registry;
  auto started = quorvex::audio::start_native_audio_recording(services, registry, "bench-key", "bench-model", std::nullopt);
  if (!started.ok()) {
    std::fprintf(stderr, "the recording did not start: %s\n", started.error().c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  auto done = std::make_shared<std::promise<void>>();
  auto stopped = done->get_future();
  runtime.spawn([services = &services, registry = &registry, id = started->session_id, done] {
    return stop_into(services, registry, id, done);
  });
  stopped.wait();
  // Level spacing: the gaps between consecutive level events, in milliseconds.
  const auto times = events->times();
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
  }
  const auto spread = spread_of(gaps);
  std::printf("%zu %.1f %.1f %.1f\n", times.size(), spread.min, spread.median, spread.max);
  return 0;
}

double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--capture") return capture(std::atof(argv[2]));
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
  const std::string arecord_wav = (folder.path() / "arecord.wav").string();
  std::vector<double> ours_cpu;
  std::vector<double> arecord_cpu;
  std::vector<double> ratios;
  std::vector<std::string> level_rows;
  const double load_before = load_average();
  for (int pair = 0; pair < pairs; ++pair) {
    const auto ours = quorvex::bench::run_child({self, "--capture", duration});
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
