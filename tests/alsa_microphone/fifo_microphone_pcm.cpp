// An ALSA capture PCM for tests: it reads raw signed 16-bit little-endian frames from a FIFO that a
// test's feeder writes at real-time pace, so the writer paces the capture. Every read is filled
// completely (a short read from the FIFO is continued), so the frames arrive exactly as written;
// once the writer has closed its end, the device delivers silence as fast as it is read.
//
//   pcm_type.quorvex_fifo_microphone { lib "<this library>" }
//   pcm.filemic { type quorvex_fifo_microphone fifo "<path>" channels 1 rate 16000 }
//
// The FIFO is opened when capture starts (not when a device list is probed).

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct FifoMicrophone {
  snd_pcm_ioplug_t io{};
  std::string fifo;
  unsigned channels = 1;
  unsigned rate = 16000;
  int fifo_fd = -1;
  int poll_fd = -1;  // always readable: the reads themselves wait for the writer
  bool writer_gone = false;
  snd_pcm_uframes_t boundary = 0;  // where the PCM's frame counters wrap
  snd_pcm_uframes_t filled = 0;    // mmap access: the buffer holds captured frames up to here
};

FifoMicrophone* microphone_of(snd_pcm_ioplug_t* io) { return static_cast<FifoMicrophone*>(io->private_data); }

void open_fifo(FifoMicrophone* microphone) {
  if (microphone->fifo_fd >= 0 || microphone->writer_gone) return;
  microphone->fifo_fd = ::open(microphone->fifo.c_str(), O_RDONLY | O_CLOEXEC);
  if (microphone->fifo_fd < 0) microphone->writer_gone = true;
}

int on_start(snd_pcm_ioplug_t* io) {
  open_fifo(microphone_of(io));
  return 0;
}

int on_stop(snd_pcm_ioplug_t* /*io*/) { return 0; }

int on_prepare(snd_pcm_ioplug_t* io) {
  snd_pcm_sw_params_t* params = nullptr;
  snd_pcm_sw_params_alloca(&params);
  const int error = snd_pcm_sw_params_current(io->pcm, params);
  if (error < 0) return error;
  microphone_of(io)->filled = io->appl_ptr;
  return snd_pcm_sw_params_get_boundary(params, &microphone_of(io)->boundary);
}

// Capture is always one period ahead, as a sound card hands over a period at a time; how fast
// the periods come is up to the FIFO's writer.
snd_pcm_sframes_t on_pointer(snd_pcm_ioplug_t* io) {
  const snd_pcm_uframes_t boundary = microphone_of(io)->boundary;
  if (boundary == 0) return 0;
  return static_cast<snd_pcm_sframes_t>((io->appl_ptr + io->period_size) % boundary);
}

// Reads `bytes` from the FIFO, all of them unless the writer has gone; silence for the rest.
void read_frames(FifoMicrophone* microphone, char* into, std::size_t bytes) {
  open_fifo(microphone);
  std::size_t got = 0;
  while (got < bytes && !microphone->writer_gone) {
    const ssize_t read = ::read(microphone->fifo_fd, into + got, bytes - got);
    if (read > 0) {
      got += static_cast<std::size_t>(read);
    } else if (read < 0 && errno == EINTR) {
      continue;
    } else {
      microphone->writer_gone = true;
    }
  }
  std::memset(into + got, 0, bytes - got);
}

// With read access the frames go straight to the reader. With mmap access ALSA asks for the whole
// region from the application's position on each update, including frames captured by an earlier
// call and not yet taken: only the frames past those are read.
snd_pcm_sframes_t on_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                              snd_pcm_uframes_t size) {
  FifoMicrophone* microphone = microphone_of(io);
  const std::size_t frame_bytes = microphone->channels * 2;
  auto* region = static_cast<char*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
  snd_pcm_uframes_t already = 0;
  const bool mapped = io->access == SND_PCM_ACCESS_MMAP_INTERLEAVED && microphone->boundary > 0;
  if (mapped) {
    const snd_pcm_uframes_t boundary = microphone->boundary;
    already = (microphone->filled + boundary - io->appl_ptr) % boundary;
    if (already > io->buffer_size) already = 0;  // behind the application: nothing kept
    if (already > size) already = size;
  }
  read_frames(microphone, region + already * frame_bytes, (size - already) * frame_bytes);
  if (mapped) microphone->filled = (io->appl_ptr + size) % microphone->boundary;
  return static_cast<snd_pcm_sframes_t>(size);
}

int on_close(snd_pcm_ioplug_t* io) {
  FifoMicrophone* microphone = microphone_of(io);
  if (microphone->fifo_fd >= 0) ::close(microphone->fifo_fd);
  if (microphone->poll_fd >= 0) ::close(microphone->poll_fd);
  delete microphone;
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t callbacks{};
  callbacks.start = on_start;
  callbacks.stop = on_stop;
  callbacks.prepare = on_prepare;
  callbacks.pointer = on_pointer;
  callbacks.transfer = on_transfer;
  callbacks.close = on_close;
  return callbacks;
}();

int set_constraints(FifoMicrophone* microphone) {
  static const unsigned int access[] = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_RW_INTERLEAVED};
  static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
  snd_pcm_ioplug_t* io = &microphone->io;
  int error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
  if (error >= 0) error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
  if (error >= 0) {
    error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, microphone->channels, microphone->channels);
  }
  if (error >= 0) error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, microphone->rate, microphone->rate);
  if (error >= 0) error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024);
  if (error >= 0) error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
  return error;
}

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(quorvex_fifo_microphone) {
  (void)root;
  if (stream != SND_PCM_STREAM_CAPTURE) return -EINVAL;
  auto* microphone = new FifoMicrophone();
  snd_config_iterator_t entry;
  snd_config_iterator_t next;
  snd_config_for_each(entry, next, conf) {
    snd_config_t* node = snd_config_iterator_entry(entry);
    const char* id = nullptr;
    if (snd_config_get_id(node, &id) < 0) continue;
    if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0) continue;
    long number = 0;
    const char* text = nullptr;
    if (std::strcmp(id, "fifo") == 0 && snd_config_get_string(node, &text) >= 0) {
      microphone->fifo = text;
    } else if (std::strcmp(id, "channels") == 0 && snd_config_get_integer(node, &number) >= 0 && number > 0) {
      microphone->channels = static_cast<unsigned>(number);
    } else if (std::strcmp(id, "rate") == 0 && snd_config_get_integer(node, &number) >= 0 && number > 0) {
      microphone->rate = static_cast<unsigned>(number);
    } else {
      delete microphone;
      return -EINVAL;
    }
  }
  microphone->poll_fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  if (microphone->fifo.empty() || microphone->poll_fd < 0) {
    if (microphone->poll_fd >= 0) ::close(microphone->poll_fd);
    delete microphone;
    return -EINVAL;
  }
  snd_pcm_ioplug_t* io = &microphone->io;
  io->version = SND_PCM_IOPLUG_VERSION;
  io->name = "Quorvex test FIFO microphone";
  io->poll_fd = microphone->poll_fd;
  io->poll_events = POLLIN;
  io->mmap_rw = 0;
  io->flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
  io->callback = &kCallbacks;
  io->private_data = microphone;
  int error = snd_pcm_ioplug_create(io, name, stream, mode);
  if (error < 0) {
    ::close(microphone->poll_fd);
    delete microphone;
    return error;
  }
  error = set_constraints(microphone);
  if (error < 0) {
    snd_pcm_ioplug_delete(io);
    return error;
  }
  *pcmp = io->pcm;
  return 0;
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(quorvex_fifo_microphone);
}
