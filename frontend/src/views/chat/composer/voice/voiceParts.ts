// The pure parts of in-page dictation: the assembler that hands chunk
// transcripts over in chunk order, the split rule of long recordings, the
// WAV encoding of a chunk and the audio formats.

type Waiter = { last: number; resolve: () => void };

/** Delivers chunk transcripts in chunk order, whatever order they finish in. */
export class TranscriptAssembler {
  private chunks = new Map<number, { done: boolean; text: string }>();
  private next = 1;
  private delivered: string[] = [];
  private waiters: Waiter[] = [];

  constructor(private readonly onText: (text: string) => void) {}

  register(chunk: number): void {
    if (!this.chunks.has(chunk)) this.chunks.set(chunk, { done: false, text: '' });
  }

  settle(chunk: number, value: string): void {
    this.chunks.set(chunk, { done: true, text: value.trim() });
    for (;;) {
      const entry = this.chunks.get(this.next);
      if (!entry?.done) break;
      if (entry.text) {
        this.delivered.push(entry.text);
        this.onText(entry.text);
      }
      this.next += 1;
    }
    this.waiters = this.waiters.filter((waiter) => {
      if (waiter.last < this.next) {
        waiter.resolve();
        return false;
      }
      return true;
    });
  }

  /** Resolves once every chunk up to `last` was delivered (at once for 0 or a chunk already passed). */
  waitFor(last: number): Promise<void> {
    if (last <= 0 || last < this.next) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push({ last, resolve }));
  }

  finalText(): string {
    return this.delivered.join(' ');
  }

  reset(): void {
    this.chunks.clear();
    this.next = 1;
    this.delivered = [];
    for (const waiter of this.waiters) waiter.resolve();
    this.waiters = [];
  }
}

export const SPEECH_LEVEL = 0.0008;

/** Whether the running chunk is cut: speech heard, 60 s old and 400 ms of silence, or in any case at 110 s. */
export function shouldSplit(input: { now: number; chunkStart: number; silenceStart: number | null; speechHeard: boolean }): boolean {
  const age = input.now - input.chunkStart;
  if (age >= 110000) return true;
  return input.speechHeard && age >= 60000 && input.silenceStart !== null && input.now - input.silenceStart >= 400;
}

/** 16-bit mono PCM at the given rate with a 44-byte RIFF header. */
export function encodeWav(samples: Float32Array, rate = 16000): ArrayBuffer {
  const buffer = new ArrayBuffer(44 + samples.length * 2);
  const view = new DataView(buffer);
  const ascii = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i += 1) view.setUint8(offset + i, value.charCodeAt(i));
  };
  ascii(0, 'RIFF');
  view.setUint32(4, 36 + samples.length * 2, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  ascii(36, 'data');
  view.setUint32(40, samples.length * 2, true);
  for (let i = 0; i < samples.length; i += 1) {
    const sample = Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(44 + i * 2, sample < 0 ? sample * 32768 : sample * 32767, true);
  }
  return buffer;
}

export const RECORDING_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/aac', 'audio/ogg;codecs=opus', 'audio/ogg'];

/** The format name of a blob's type for the transcription request. */
export function formatOfType(type: string): string {
  const lower = type.toLowerCase();
  if (lower.includes('wav')) return 'wav';
  if (lower.includes('mpeg') || lower.includes('mp3')) return 'mp3';
  if (lower.includes('ogg')) return 'ogg';
  if (lower.includes('mp4') || lower.includes('m4a') || lower.includes('aac')) return 'm4a';
  if (lower.includes('webm')) return 'webm';
  return 'wav';
}

export function mimeOfFormat(format: string): string {
  switch (format) {
    case 'webm':
      return 'audio/webm';
    case 'mp3':
      return 'audio/mpeg';
    case 'm4a':
      return 'audio/mp4';
    case 'ogg':
      return 'audio/ogg';
    default:
      return 'audio/wav';
  }
}

/** The root mean square of samples scaled to -1..1 from unsigned bytes. */
export function levelOf(bytes: Uint8Array): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (const byte of bytes) {
    const value = (byte - 128) / 128;
    sum += value * value;
  }
  return Math.sqrt(sum / bytes.length);
}

export function recordedTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
