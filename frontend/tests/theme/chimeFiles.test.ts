// @vitest-environment node
// The completed-turn sounds ship with the front end: every clip the settings offer has its file in
// public/ (copied into the build and the app's asset table), an MPEG audio stream the script in
// build/chimes.mjs made from the same sound's synthesis.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { CHIMES, renderChime, SAMPLE_RATE } from '../../build/chimes.mjs';
import { DONE_CHIMES } from '../../src/llm/speechTables';
import { CHIME_CLIPS } from '../../src/theme/chime';

const publicDir = join(__dirname, '../../public');

describe('the completed-turn sounds', () => {
  it('offers the same clips in the menu as it plays', () => {
    expect(DONE_CHIMES.map(({ id, label }) => ({ id, label }))).toEqual(CHIME_CLIPS.map(({ id, label }) => ({ id, label })));
    expect(Object.keys(CHIMES).sort()).toEqual(CHIME_CLIPS.map((clip) => clip.id).sort());
  });

  it.each(CHIME_CLIPS.map((clip) => clip.file))('%s is an MP3 file', (file) => {
    const path = join(publicDir, file);
    expect(existsSync(path), path).toBe(true);
    const bytes = readFileSync(path);
    // An MPEG-1 layer III frame header at the start: the sync bits, then layer III.
    expect(bytes[0]).toBe(0xff);
    expect(bytes[1] & 0xfe).toBe(0xfa);
    expect(bytes.length).toBeLessThan(64 * 1024);
  });

  it.each(Object.keys(CHIMES))('%s is short, loud enough and never clips', (id) => {
    const samples = renderChime(id);
    const seconds = samples.length / SAMPLE_RATE;
    expect(seconds).toBeGreaterThan(0.3);
    expect(seconds).toBeLessThan(2.5);
    const peak = samples.reduce((most, value) => Math.max(most, Math.abs(value)), 0);
    expect(peak).toBeGreaterThan(0.4);
    expect(peak).toBeLessThanOrEqual(0.8);
    expect(Math.abs(samples[samples.length - 1])).toBeLessThan(0.001); // it ends without a click
  });
});
