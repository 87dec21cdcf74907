#include "testing/file_microphone.h"

#include <cstdlib>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "testing/child_process.h"

namespace quorvex::testing {
namespace {

// Small blocks, so the audio comes about as often as a sound card hands over a period.
constexpr std::size_t kBlockFrames = kFileMicrophoneRate / 200;  // 5 ms
constexpr auto kBlockLength = std::chrono::milliseconds(5);
constexpr auto kReaderPoll = std::chrono::milliseconds(5);

std::filesystem::path program_on_path(const std::string& name) {
  std::stringstream folders(search_path());
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(name + " is not installed");
}

void write_text_or_throw(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// The device goes away for good: a regular empty file takes the FIFO's place, so a reader that
// opens the device from now on reads end of file at once, and a reader already waiting in open()
// for a writer is let go (the holder counts as one) and reads end of file too.
void retire_fifo(const std::filesystem::path& fifo) {
  const int holder = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const std::filesystem::path empty = fifo.string() + ".gone";
  { std::ofstream touch(empty, std::ios::binary | std::ios::trunc); }
  std::error_code ignored;
  std::filesystem::rename(empty, fifo, ignored);
  if (holder >= 0) ::close(holder);
}

}  // namespace

std::vector<std::int16_t> spoken_samples(std::string_view words) {
  TempDir folder;
  const std::filesystem::path wav = folder.path() / "speech.wav";
  const std::filesystem::path raw = folder.path() / "speech.raw";
  ChildOptions speak;
  speak.args = {"-w", wav.string(), std::string(words)};
  const ChildResult spoken = run_child(program_on_path("espeak-ng"), speak);
  if (spoken.exit_code != 0) throw std::runtime_error("espeak-ng failed: " + spoken.err);
  ChildOptions convert;
  convert.args = {wav.string(), "-r", std::to_string(kFileMicrophoneRate), "-c", "1", "-b", "16",
                  "-e", "signed-integer", "-t", "raw", raw.string()};
  const ChildResult converted = run_child(program_on_path("sox"), convert);
  if (converted.exit_code != 0) throw std::runtime_error("sox failed: " + converted.err);
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  if (samples.empty()) throw std::runtime_error("espeak-ng spoke nothing");
  return samples;
}

std::vector<std::int16_t> spoken_samples_at(std::string_view words, double peak) {
  std::vector<std::int16_t> samples = spoken_samples(words);
  int loudest = 1;
  for (std::int16_t sample : samples) loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  const auto audible = [quiet = loudest / 50](std::int16_t sample) { return std::abs(static_cast<int>(sample)) > quiet; };
  samples.erase(std::find_if(samples.rbegin(), samples.rend(), audible).base(), samples.end());
  samples.erase(samples.begin(), std::find_if(samples.begin(), samples.end(), audible));
  const double gain = peak * 32767.0 / loudest;
  for (std::int16_t& sample : samples) sample = static_cast<std::int16_t>(std::lround(sample * gain));
  return samples;
}

std::vector<std::int16_t> tone_samples(std::chrono::milliseconds length, double frequency, double amplitude) {
  const auto count = static_cast<std::size_t>(length.count() * kFileMicrophoneRate / 1000);
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / kFileMicrophoneRate;
    samples[i] = static_cast<std::int16_t>(std::lround(amplitude * 32767 * std::sin(phase)));
  }
  return samples;
}

FileMicrophone::FileMicrophone(unsigned channels)
    : channels_(channels), fifo_(folder_.path() / "mic.fifo"), config_(folder_.path() / "asound.conf") {
  if (channels_ != 1 && channels_ != 2) throw std::invalid_argument("a file microphone has 1 or 2 channels");
  if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  const std::string channel_count = std::to_string(channels_);
  const std::string rate = std::to_string(kFileMicrophoneRate);
  write_text_or_throw(config_, "pcm_type.quorvex_fifo_microphone { lib \"" QUORVEX_TEST_ALSA_MICROPHONE "\" }\n"
                      "pcm.filemic { type quorvex_fifo_microphone fifo \"" + fifo_.string() + "\" channels " +
                          channel_count + " rate " + rate + " }\n"
                          "pcm.!default { type plug slave { pcm \"filemic\" rate " + rate + " channels " +
                          channel_count + " format S16_LE } }\n");
  feeder_ = std::thread([this] { run(); });
}

FileMicrophone::~FileMicrophone() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  feeder_.join();
  struct stat status {};
  if (::stat(fifo_.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) retire_fifo(fifo_);
}

std::string FileMicrophone::alsa_config_path() const { return config_.string(); }

void FileMicrophone::feed(std::vector<std::int16_t> samples) {
  {
    std::lock_guard lock(mutex_);
    queued_.insert(queued_.end(), samples.begin(), samples.end());
  }
  changed_.notify_all();
}

void FileMicrophone::feed_silence(std::chrono::milliseconds length) {
  feed(std::vector<std::int16_t>(static_cast<std::size_t>(length.count() * kFileMicrophoneRate / 1000), 0));
}

bool FileMicrophone::wait_until_played(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return queued_.empty() || stopping_; });
}

void FileMicrophone::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
}

std::vector<std::int16_t> FileMicrophone::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

int FileMicrophone::readers_seen() const {
  std::lock_guard lock(mutex_);
  return readers_seen_;
}

void FileMicrophone::run() {
  ::pthread_setname_np(::pthread_self(), "file-mic");
  // A reader that goes away turns the next write into EPIPE instead of a signal for the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  for (;;) {
    int fd = -1;
    if (!wait_for_reader(fd)) return;
    write_to_reader(fd);
    ::close(fd);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (closing_ && queued_.empty()) {
      retire_fifo(fifo_);
      return;
    }
  }
}

bool FileMicrophone::wait_for_reader(int& fd) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return false;
    // Opening a FIFO for writing without blocking succeeds only once a reader has opened it.
    fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ++readers_seen_;
      return true;
    }
    changed_.wait_for(lock, kReaderPoll);
  }
}

void FileMicrophone::write_to_reader(int fd) {
  std::vector<std::int16_t> block(kBlockFrames * channels_);
  auto next_write = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t from_queue = 0;
    {
      std::unique_lock lock(mutex_);
      if (changed_.wait_until(lock, next_write, [this] { return stopping_; })) return;
      std::fill(block.begin(), block.end(), std::int16_t{0});
      if (queued_.empty() && closing_) return;
      from_queue = std::min(queued_.size(), kBlockFrames);
      for (std::size_t frame = 0; frame < from_queue; ++frame) {
        for (unsigned channel = 0; channel < channels_; ++channel) block[frame * channels_ + channel] = queued_[frame];
      }
    }
    // One block is below PIPE_BUF, so a write takes all of it or nothing. The end of the
    // queue is padded with silence.
    const std::size_t bytes = block.size() * sizeof(std::int16_t);
    for (;;) {
      const ssize_t wrote = ::write(fd, block.data(), bytes);
      if (wrote == static_cast<ssize_t>(bytes)) break;
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0 && errno == EAGAIN) {
        // The reader is not reading (a stream opened but not started): wait for room.
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, static_cast<int>(kBlockLength.count()));
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        continue;
      }
      return;  // EPIPE: the reader closed the device
    }
    {
      std::lock_guard lock(mutex_);
      queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(from_queue));
      written_.insert(written_.end(), block.begin(), block.end());
    }
    changed_.notify_all();
    next_write += kBlockLength;
  }
}

std::string no_microphone_alsa_config(const std::filesystem::path& folder) {
  const std::filesystem::path config = folder / "no-microphone.conf";
  write_text_or_throw(config, "pcm.!default { type hw card 99 }\n");
  return config.string();
}

}  // namespace quorvex::testing
