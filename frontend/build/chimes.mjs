// The five completed-turn sounds, synthesised here from sine partials and envelopes and encoded as
// MP3 by lame (the Debian package of the same name, needed only to run this script: the build
// and the tests use the files it wrote). The files it writes are kept in
// public/sounds/, from where the build copies them into the app's asset table; run it again after
// changing a sound:
//
//   node build/chimes.mjs [folder]     writes <folder>/<id>.mp3 (default: public/sounds)
//
// Every sound is mono, 44.1 kHz, peak-normalised; nothing random goes in, so the same script and the
// same lame give the same files.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SAMPLE_RATE = 44100;

/**
 * A struck bell: decaying sine partials (ratio to the fundamental, level, decay time constant in
 * seconds) added into `out` from `start` seconds on.
 * @param {Float64Array} out
 * @param {number} start
 * @param {number} frequency
 * @param {[number, number, number][]} partials
 * @param {number} attack seconds of the linear rise
 */
function strike(out, start, frequency, partials, attack = 0.004) {
  const first = Math.round(start * SAMPLE_RATE);
  for (let i = first; i < out.length; i += 1) {
    const t = (i - first) / SAMPLE_RATE;
    const rise = t < attack ? t / attack : 1;
    let value = 0;
    for (const [ratio, level, decay] of partials) {
      value += level * Math.exp(-t / decay) * Math.sin(2 * Math.PI * frequency * ratio * t);
    }
    out[i] += rise * value;
  }
}

/**
 * A sweep whose pitch falls exponentially from `from` to `to` Hz over `length` seconds, with a fast wobble.
 * @param {Float64Array} out
 * @param {number} start
 * @param {number} from
 * @param {number} to
 * @param {number} length
 */
function zap(out, start, from, to, length) {
  const first = Math.round(start * SAMPLE_RATE);
  const last = Math.min(out.length, first + Math.round(length * SAMPLE_RATE));
  let phase = 0;
  for (let i = first; i < last; i += 1) {
    const t = (i - first) / SAMPLE_RATE;
    const wobble = 1 + 0.06 * Math.sin(2 * Math.PI * 32 * t);
    const frequency = from * Math.pow(to / from, t / length) * wobble;
    phase += (2 * Math.PI * frequency) / SAMPLE_RATE;
    const rise = t < 0.003 ? t / 0.003 : 1;
    const fall = 1 - t / length;
    // Odd harmonics, softly: a rounded square wave.
    const value = Math.sin(phase) + Math.sin(3 * phase) / 4 + Math.sin(5 * phase) / 9;
    out[i] += rise * fall * fall * value;
  }
}

/** @typedef {[number, number, number][]} Partials */
/** @typedef {{ seconds: number, peak: number, draw: (out: Float64Array) => void }} Chime */

/** @type {Partials} */
const BELL = [
  [1, 1, 0.9],
  [2, 0.32, 0.5],
  [2.76, 0.16, 0.35],
  [5.4, 0.05, 0.18],
];

/**
 * The sounds by id: their length in seconds, their peak level and how they are drawn.
 * @type {Record<string, Chime>}
 */
export const CHIMES = {
  // One mellow bell, as a cabin call sounds.
  'airplane-ding': { seconds: 1.6, peak: 0.8, draw: (out) => strike(out, 0, 740, BELL) },
  // Two strikes, a major third apart, falling.
  'terminal-ding-dong': {
    seconds: 1.7,
    peak: 0.8,
    draw: (out) => {
      /** @type {Partials} */
      const tone = [
        [1, 1, 0.6],
        [2, 0.25, 0.3],
        [3, 0.08, 0.15],
      ];
      strike(out, 0, 659.25, tone);
      strike(out, 0.34, 523.25, tone);
    },
  },
  // Four short plucks rising through a major chord.
  staccato: {
    seconds: 0.5,
    peak: 0.75,
    draw: (out) => {
      /** @type {Partials} */
      const pluck = [
        [1, 1, 0.028],
        [3, 0.12, 0.015],
      ];
      [1046.5, 1318.51, 1567.98, 2093].forEach((frequency, n) => strike(out, n * 0.07, frequency, pluck, 0.002));
    },
  },
  // A quiet open fifth with a slow rise and a long tail.
  'soft-chime': {
    seconds: 1.9,
    peak: 0.5,
    draw: (out) => {
      /** @type {Partials} */
      const soft = [
        [1, 1, 0.7],
        [2.001, 0.12, 0.4],
      ];
      strike(out, 0, 880, soft, 0.03);
      strike(out, 0.012, 1318.51, soft.map(([ratio, level, decay]) => /** @type {[number, number, number]} */ ([ratio, level * 0.6, decay])), 0.03);
    },
  },
  // A falling, wobbling sweep.
  'alien-laser': { seconds: 0.6, peak: 0.7, draw: (out) => zap(out, 0, 2400, 280, 0.5) },
};

/**
 * The samples of one sound, peak-normalised, with a short fade at the end so it stops without a click.
 * @param {string} id
 * @returns {Float64Array}
 */
export function renderChime(id) {
  const chime = CHIMES[id];
  const out = new Float64Array(Math.round(chime.seconds * SAMPLE_RATE));
  chime.draw(out);
  let peak = 0;
  for (const value of out) peak = Math.max(peak, Math.abs(value));
  const fade = Math.round(0.03 * SAMPLE_RATE);
  for (let i = 0; i < out.length; i += 1) {
    const tail = out.length - i;
    out[i] = (out[i] / peak) * chime.peak * (tail < fade ? tail / fade : 1);
  }
  return out;
}

/**
 * 16-bit PCM WAV bytes of mono samples in -1..1.
 * @param {Float64Array} samples
 * @returns {Buffer}
 */
export function wavBytes(samples) {
  const data = samples.length * 2;
  const bytes = Buffer.alloc(44 + data);
  bytes.write('RIFF', 0, 'ascii');
  bytes.writeUInt32LE(36 + data, 4);
  bytes.write('WAVEfmt ', 8, 'ascii');
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20); // PCM
  bytes.writeUInt16LE(1, 22); // mono
  bytes.writeUInt32LE(SAMPLE_RATE, 24);
  bytes.writeUInt32LE(SAMPLE_RATE * 2, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36, 'ascii');
  bytes.writeUInt32LE(data, 40);
  samples.forEach((value, i) => bytes.writeInt16LE(Math.round(Math.max(-1, Math.min(1, value)) * 32767), 44 + i * 2));
  return bytes;
}

/**
 * Writes every sound as <folder>/<id>.mp3.
 * @param {string} folder
 */
export function writeChimes(folder) {
  mkdirSync(folder, { recursive: true });
  const scratch = mkdtempSync(join(tmpdir(), 'chimes-'));
  try {
    for (const id of Object.keys(CHIMES)) {
      const wav = join(scratch, `${id}.wav`);
      writeFileSync(wav, wavBytes(renderChime(id)));
      execFileSync('lame', ['--silent', '--noreplaygain', '-m', 'm', '--cbr', '-b', '96', '-q', '2', wav, join(folder, `${id}.mp3`)]);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  writeChimes(resolve(process.argv[2] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'public/sounds')));
}
