// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';

import { highlightToLines, startedGrammarLoads } from '../../../src/views/files/highlight/highlighter';

const MODULE = '../../../src/views/files/highlight/highlighter';

describe('the highlighter', () => {
  it('loads a grammar once for two files highlighted at once, and colours the text', async () => {
    const [first, second] = await Promise.all([
      highlightToLines('const a: number = 1;', 'typescript'),
      highlightToLines('export type B = string;', 'typescript'),
    ]);
    expect(startedGrammarLoads().filter((id) => id === 'typescript')).toHaveLength(1);
    expect(new Set(first.lines[0].map((token) => token.color)).size).toBeGreaterThan(1);
    expect(second.lines[0].map((token) => token.content).join('')).toBe('export type B = string;');
    expect(first.background.toLowerCase()).toBe('#22272e');
  });

  it('colours the first text of a language in full while the grammar compiles, even on a slow machine', async () => {
    const text = 'const total: number = add(1, 2);';
    // A page of its own, whose grammar has compiled nothing yet.
    vi.resetModules();
    const fresh: typeof import('../../../src/views/files/highlight/highlighter') = await import(MODULE);
    await fresh.highlightToLines('', 'typescript');
    // Each step of the tokenizer takes a tenth of a second on this machine.
    let now = Date.now();
    const slow = vi.spyOn(Date, 'now').mockImplementation(() => (now += 100));
    try {
      const first = await fresh.highlightToLines(text, 'typescript');
      // In full: every word is a token of its own, to the end of the line (a line cut short ends in
      // one plain token that holds the rest of it).
      expect(first.lines).toHaveLength(1);
      const tokens = first.lines[0];
      expect(tokens.map((token) => token.content).join('')).toBe(text);
      for (const word of ['const', 'total', 'number', 'add', '2']) expect(tokens.map((token) => token.content.trim())).toContain(word);
      expect(new Set(tokens.map((token) => token.color)).size).toBeGreaterThan(2);
    } finally {
      slow.mockRestore();
    }
  });

  it('shows an unknown language as plain text', async () => {
    const plain = await highlightToLines('a <b> & c', 'cobol');
    expect(plain.lines).toHaveLength(1);
    expect(plain.lines[0].map((token) => token.content).join('')).toBe('a <b> & c');
  });
});
