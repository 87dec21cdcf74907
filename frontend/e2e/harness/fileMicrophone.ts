// A microphone the application records from without sound hardware: a private
// ALSA configuration whose default capture device converts (plug, 16 kHz mono
// 16-bit) from a file plugin reading a FIFO, and a writer that feeds that FIFO
// at real-time pace: silence, and speech made with espeak-ng and sox when a
// test asks for it. The app is pointed at it with ALSA_CONFIG_PATH.
import { execFileSync } from 'node:child_process';
import { closeSync, constants, mkdirSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';

const RATE = 16000;
const BYTES_PER_SECOND = RATE * 2;
const TICK_MS = 20;

export interface FileMicrophone {
  /** The environment the application is started with. */
  env: Record<string, string>;
  /** Queues `text` spoken (then `pauseMs` of silence) behind what is queued already. */
  say(text: string, pauseMs?: number): void;
  /** Resolves once everything queued was written to the FIFO. */
  drained(): Promise<void>;
  close(): void;
}

/** Raw 16 kHz mono signed 16-bit little-endian samples of `text`, spoken by espeak-ng. */
export function speechSamples(dir: string, text: string): Buffer {
  const wav = join(dir, 'speech.wav');
  const raw = join(dir, 'speech.raw');
  execFileSync('espeak-ng', ['-s', '150', '-w', wav, text]);
  execFileSync('sox', [wav, '-r', String(RATE), '-c', '1', '-b', '16', '-e', 'signed-integer', '-t', 'raw', raw]);
  const samples = readFileSync(raw);
  rmSync(wav, { force: true });
  rmSync(raw, { force: true });
  return samples;
}

export function alsaConfig(fifo: string): string {
  return `pcm.!default {
  type plug
  slave {
    pcm "file_microphone"
    format S16_LE
    rate ${RATE}
    channels 1
  }
}
pcm.file_microphone {
  type file
  slave.pcm { type null }
  file "/dev/null"
  infile "${fifo}"
  format "raw"
}
`;
}

export function startFileMicrophone(dir: string): FileMicrophone {
  mkdirSync(dir, { recursive: true });
  const fifo = join(dir, 'microphone.fifo');
  const config = join(dir, 'asound.conf');
  rmSync(fifo, { force: true });
  execFileSync('mkfifo', [fifo]);
  writeFileSync(config, alsaConfig(fifo));
  // Read-write so that opening never waits for the app and a write never meets a closed reader;
  // non-blocking so that a full pipe (nobody recording) drops silence instead of stalling the test.
  const fd = openSync(fifo, constants.O_RDWR | constants.O_NONBLOCK);
  const queue: Buffer[] = [];
  let offset = 0;
  let written = 0;
  const started = Date.now();
  let waiters: (() => void)[] = [];

  const tick = () => {
    let due = Math.floor(((Date.now() - started) * BYTES_PER_SECOND) / 1000 / 2) * 2 - written;
    while (due > 0) {
      const speech = queue[0];
      const piece = speech ? speech.subarray(offset, offset + due) : Buffer.alloc(due);
      let count = 0;
      try {
        count = writeSync(fd, piece);
      } catch (error) {
        if ((error as NodeJS.ErrnoException).code !== 'EAGAIN') throw error;
      }
      if (!speech) {
        // Silence nobody reads is dropped: the clock goes on.
        written += due;
        break;
      }
      if (count === 0) break;
      written += count;
      due -= count;
      offset += count;
      if (offset >= speech.length) {
        queue.shift();
        offset = 0;
      }
    }
    if (queue.length === 0) {
      for (const resolve of waiters) resolve();
      waiters = [];
    }
  };
  const timer = setInterval(tick, TICK_MS);

  return {
    env: { ALSA_CONFIG_PATH: config },
    say(text, pauseMs = 0) {
      queue.push(speechSamples(dir, text));
      if (pauseMs > 0) queue.push(Buffer.alloc(Math.floor((pauseMs * BYTES_PER_SECOND) / 1000 / 2) * 2));
    },
    drained: () => (queue.length === 0 ? Promise.resolve() : new Promise((resolve) => waiters.push(resolve))),
    close() {
      clearInterval(timer);
      for (const resolve of waiters) resolve();
      closeSync(fd);
      rmSync(fifo, { force: true });
      rmSync(config, { force: true });
    },
  };
}
