// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { salvageArguments } from '../../../src/turn/browser/cutArguments';

describe('arguments a cut stream left unfinished', () => {
  it.each([
    ['a write cut inside its text', '{"path":"notes.md","content":"Gate one is', { args: { path: 'notes.md', content: 'Gate one is' }, stringClosed: true }],
    ['a cut after an escape', '{"path":"a.txt","content":"line\\', { args: { path: 'a.txt', content: 'line' }, stringClosed: true }],
    ['a cut inside an edit list', '{"edits":[{"path":"a.ts","exact_text_to_replace":"x","replacement_text":"y', { args: { edits: [{ path: 'a.ts', exact_text_to_replace: 'x', replacement_text: 'y' }] }, stringClosed: true }],
    ['a cut after a member', '{"path":"a.txt",', { args: { path: 'a.txt' }, stringClosed: false }],
    ['a cut inside a key', '{"path":"a.txt","cont', { args: { path: 'a.txt' }, stringClosed: false }],
    ['a cut after a key', '{"path":"a.txt","content":', { args: { path: 'a.txt' }, stringClosed: false }],
  ])('%s', (_, text, expected) => {
    expect(salvageArguments(text)).toEqual(expected);
  });

  it.each([['nothing', ''], ['no object', 'path'], ['an empty object cut', '{"pa'], ['an open object', '{']])('%s gives nothing', (_, text) => {
    expect(salvageArguments(text)).toBeNull();
  });
});
