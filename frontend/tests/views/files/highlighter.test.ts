import { describe, expect, it } from 'vitest';

import { highlightToLines, startedGrammarLoads } from '../../../src/views/files/highlight/highlighter';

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

  it('shows an unknown language as plain text', async () => {
    const plain = await highlightToLines('a <b> & c', 'cobol');
    expect(plain.lines).toHaveLength(1);
    expect(plain.lines[0].map((token) => token.content).join('')).toBe('a <b> & c');
  });
});
