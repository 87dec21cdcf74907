#include "audio/capture_pump.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

#include "audio/mono_samples.h"
#include "audio/native_audio_recording.h"
#include "records/record_json.h"
#include "support/json.h"

namespace quorvex::audio {

const records::RecordDescription<AudioLevelEvent>& describe(records::Tag<AudioLevelEvent>) {
  using R = AudioLevelEvent;
  static const auto description = records::RecordDescription<R>("AudioLevelEvent")
                                      .required("sessionId", &R::session_id)
                                      .required("level", &R::level);
  return description;
}
namespace {

// Room for this much mono audio between the capture thread and the pump.
constexpr std::chrono::seconds kRingLength{4};
constexpr std::size_t kMinRingSamples = 1U << 16;
// Blocks waiting for the pump at most; a device's blocks are rarely shorter than a few ms.
constexpr std::size_t kBlockSlots = 1024;
// The capture thread wakes the pump once a level spacing has passed since the last wake, or once
// the ring or the block list is half full: about twenty wakes a second, each a semaphore release
// that never blocks the capture thread. Between wakes blocks wait in the ring; a pump that hears
// nothing for this long looks anyway, so blocks of a device that went quiet are not left waiting.
constexpr std::size_t kWakeBlocks = kBlockSlots / 2;
constexpr std::chrono::milliseconds kLongestWait{50};

struct BlockRecord {
  std::uint64_t start = 0;  // position of its first mono sample in the ring's sequence
  std::uint32_t frames = 0;
  float rms = 0;
  Clock::time_point captured_at;
};

}  // namespace

struct CapturePump::Impl {
  explicit Impl(CapturePumpContext context_in)
      : context(std::move(context_in)),
        channels(std::max<unsigned>(1U, context.input.channels)),
        samples(std::max<std::size_t>(kMinRingSamples,
                                      static_cast<std::size_t>(context.input.sample_rate) * kRingLength.count())),
        max_frames(static_cast<std::uint64_t>(context.input.sample_rate) *
                   std::chrono::duration_cast<std::chrono::seconds>(kMaxRecording).count()),
        last_level(context.built_at) {}

  CapturePumpContext context;
  const unsigned channels;
  std::vector<std::int16_t> samples;  // the ring of mono samples, each block contiguous
  std::array<BlockRecord, kBlockSlots> blocks{};
  const std::uint64_t max_frames;

  // Written by the producer only.
  std::uint64_t write_position = 0;  // ring sequence position of the next block's first sample
  std::uint64_t accepted_frames = 0;
  // The stream's sample clock: a block's capture time is where its audio ends on it, counted from
  // the first block's arrival, so the blocks' times are as evenly spaced as their audio however
  // late the capture thread is woken for one of them.
  std::uint64_t delivered_frames = 0;
  std::optional<Clock::time_point> clock_origin;
  std::atomic<std::uint64_t> blocks_pushed{0};
  // Written by the consumer only.
  std::atomic<std::uint64_t> read_position{0};  // every sample before it is free again
  std::atomic<std::uint64_t> blocks_taken{0};
  Clock::time_point last_level;

  std::atomic<std::uint64_t> dropped{0};
  std::atomic<bool> finishing{false};
  // Released by the producer's wakes (and finish()); the pump waits on it while it has nothing to do.
  std::counting_semaphore<> wake{0};
  Clock::time_point last_wake;       // the producer's
  std::uint64_t blocks_at_wake = 0;  // the producer's
  std::mutex finish_mutex;  // finish() may be called from two threads
  std::thread worker;

  void push(const void* data, std::size_t sample_count);
  Clock::duration audio_length(std::uint64_t frames) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / std::max(1U, context.input.sample_rate)));
  }
  template <class Sample>
  MonoBlock downmix_into(const void* data, std::size_t sample_count, std::int16_t* out) const {
    return downmix_block<Sample>(std::span<const Sample>(static_cast<const Sample*>(data), sample_count), channels,
                                 out);
  }
  void run();
  void process(const BlockRecord& block);
  void send_level(const BlockRecord& block);
};

void CapturePump::Impl::push(const void* data, std::size_t sample_count) {
  if (context.jobs.parts && context.jobs.parts->stopped.load(std::memory_order_relaxed)) return;
  const Clock::time_point now = Clock::now();
  const std::uint64_t frames = (sample_count + channels - 1) / channels;
  if (!clock_origin) clock_origin = now - audio_length(frames);
  delivered_frames += frames;
  const Clock::time_point captured_at = *clock_origin + audio_length(delivered_frames);
  const std::uint64_t pushed = blocks_pushed.load(std::memory_order_relaxed);
  const std::uint64_t capacity = samples.size();
  if (frames > capacity || accepted_frames + frames > max_frames ||
      pushed - blocks_taken.load(std::memory_order_acquire) >= kBlockSlots) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // A block never wraps: when it does not fit before the ring's end it starts at the beginning.
  std::uint64_t start = write_position;
  if (start % capacity + frames > capacity) start += capacity - start % capacity;
  if (start + frames - read_position.load(std::memory_order_acquire) > capacity) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::int16_t* out = samples.data() + start % capacity;
  MonoBlock mono;
  switch (context.input.format) {
    case SampleFormat::f32:
      mono = downmix_into<float>(data, sample_count, out);
      break;
    case SampleFormat::u16:
      mono = downmix_into<std::uint16_t>(data, sample_count, out);
      break;
    case SampleFormat::i16:
      mono = downmix_into<std::int16_t>(data, sample_count, out);
      break;
    default:  // a stream is only built for the formats above
      dropped.fetch_add(1, std::memory_order_relaxed);
      return;
  }
  write_position = start + mono.frames;
  accepted_frames += mono.frames;
  blocks[pushed % kBlockSlots] =
      BlockRecord{start, static_cast<std::uint32_t>(mono.frames), mono.rms, captured_at};
  blocks_pushed.store(pushed + 1, std::memory_order_release);
  const bool half_full = pushed + 1 - blocks_at_wake >= kWakeBlocks ||
                         write_position - read_position.load(std::memory_order_relaxed) >= capacity / 2;
  if (now - last_wake >= kLevelSpacing || half_full) {
    last_wake = now;
    blocks_at_wake = pushed + 1;
    wake.release();
  }
}

void CapturePump::Impl::run() {
  for (;;) {
    // Read the flag before the count: a finish seen here covers every block pushed before it.
    const bool last_round = finishing.load(std::memory_order_acquire);
    const std::uint64_t pushed = blocks_pushed.load(std::memory_order_acquire);
    std::uint64_t taken = blocks_taken.load(std::memory_order_relaxed);
    if (taken == pushed) {
      if (last_round) return;
      (void)wake.try_acquire_for(kLongestWait);
      continue;
    }
    for (; taken < pushed; ++taken) {
      const BlockRecord block = blocks[taken % kBlockSlots];
      process(block);
      read_position.store(block.start + block.frames, std::memory_order_release);
      blocks_taken.store(taken + 1, std::memory_order_release);
    }
  }
}

void CapturePump::Impl::process(const BlockRecord& block) {
  const auto& parts = context.jobs.parts;
  if (!parts || parts->stopped.load(std::memory_order_relaxed)) return;
  const std::span<const std::int16_t> mono(samples.data() + block.start % samples.size(), block.frames);
  std::optional<CapturedChunk> chunk;
  if (auto capture = parts->capture.lock(); capture.ok()) {
    chunk = capture_block(**capture, mono, block.rms, block.captured_at, context.input.sample_rate, context.rules);
  }
  if (chunk) spawn_chunk_encode(context.jobs, std::move(*chunk));
  send_level(block);
}

void CapturePump::Impl::send_level(const BlockRecord& block) {
  if (block.frames == 0 || context.events == nullptr) return;
  if (block.captured_at - last_level < kLevelSpacing) return;
  last_level = block.captured_at;
  const AudioLevelEvent level{context.session_id, level_of_rms(block.rms)};
  (void)context.events->emit(kLevelEvent, records::to_json_value(level));  // a window that cannot hear it misses one level
}

CapturePump::CapturePump(CapturePumpContext context) : impl_(std::make_unique<Impl>(std::move(context))) {
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
  pthread_setname_np(impl_->worker.native_handle(), "audio-capture");  // named before the pump is used
}

CapturePump::~CapturePump() { finish(); }

void CapturePump::push(const void* samples, std::size_t sample_count) { impl_->push(samples, sample_count); }

void CapturePump::finish() {
  impl_->finishing.store(true, std::memory_order_release);
  impl_->wake.release();
  std::lock_guard<std::mutex> lock(impl_->finish_mutex);
  if (impl_->worker.joinable() && impl_->worker.get_id() != std::this_thread::get_id()) impl_->worker.join();
}

std::uint64_t CapturePump::dropped_blocks() const { return impl_->dropped.load(std::memory_order_relaxed); }

}  // namespace quorvex::audio
