// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { MAX_SPEECH_PIECES, sentencesAt, speechSources, speechText, SpeechFlow, splitSentences, type SpeechSource } from '../../../src/roduzazed/run/speechBeats';
import { isRunOccupied, runWebQueries } from '../../../src/roduzazed/run/runSignals';

describe('speech text', () => {
  it.each([
    ['plain text stays', 'Reading the config.', 'Reading the config.'],
    ['a backtick block goes', 'Before\n```ts\nconst a = 1;\n```\nAfter', 'Before\nAfter'],
    ['a tilde block goes', 'A\n~~~~\ncode\n~~~~\nB', 'A\nB'],
    ['a shorter fence does not close a longer one', 'A\n````\n```\nstill code\n````\nB', 'A\nB'],
    ['a tilde fence does not close a backtick block', 'A\n```\n~~~\ncode\n```\nB', 'A\nB'],
    ['a fence indented three blanks counts', 'A\n   ```\ncode\n   ```\nB', 'A\nB'],
    ['a fence indented four blanks is text', 'A\n    ```\nB', 'A\n    ```\nB'],
    ['an unclosed block runs to the end', 'Start\n```py\nprint(1)\nprint(2)', 'Start'],
    ['backticks in a backtick info text make no fence', 'A\n``` x`y\nB', 'A\n``` x`y\nB'],
    ['two backticks make no fence', 'A\n``\nB', 'A\n``\nB'],
    ['blanks before line ends are dropped', 'one  \ntwo\t\nthree ', 'one\ntwo\nthree '],
    ['three or more line breaks become two', 'a\n\n\n\nb\n\n\nc', 'a\n\nb\n\nc'],
    ['a removed block leaves no triple break', 'a\n\n```\nx\n```\n\nb', 'a\n\nb'],
  ])('%s', (_name, raw, expected) => {
    expect(speechText(raw)).toBe(expected);
  });
});

const src = (key: string, text: string, live = false): SpeechSource => ({ key, text, live });

describe('speech flow', () => {
  it.each<[string, SpeechSource[][], string, boolean]>([
    ['nothing yet: no beat', [[]], '', false],
    ['one source grows by appending its new part', [[src('a', 'Hello')], [src('a', 'Hello world.')]], 'Hello world.', false],
    ['another source is set off by a blank line', [[src('a', 'First.')], [src('a', 'First.'), src('b', 'Second.')]], 'First.\n\nSecond.', false],
    ['a piece after a line break joins without a blank line', [[src('a', 'First.\n')], [src('a', 'First.\n'), src('b', 'Second.')]], 'First.\nSecond.', false],
    ['a piece beginning with white space joins as it is', [[src('a', 'First.')], [src('a', 'First.'), src('b', ' Second.')]], 'First. Second.', false],
    ['a live source marks the beat streaming', [[src('a', 'Done.'), src('b', 'Typing', true)]], 'Done.\n\nTyping', true],
    ['a live text becoming the sealed reply is not repeated', [[src('a', 'Streaming now', true)], [src('a', 'Streaming now.')]], 'Streaming now.', false],
    ['code in a reply is not shown', [[src('a', 'Look:\n```\nrm -rf /\n```\nDone.')]], 'Look:\nDone.', false],
    ['a shrunk source adds nothing', [[src('a', 'Long text here')], [src('a', 'Long')]], 'Long text here', false],
    ['a replaced source adds its new text', [[src('a', 'Draft')], [src('a', 'Final')]], 'Draft\n\nFinal', false],
  ])('%s', (_name, reads, expected, streaming) => {
    const flow = new SpeechFlow();
    let beat = null;
    for (const sources of reads) beat = flow.update('A|B', sources);
    if (!expected) expect(beat).toBeNull();
    else expect(beat).toEqual({ id: 'hole-flow', text: expected, streaming });
  });

  it('keeps at most 240 pieces, dropping the oldest', () => {
    const flow = new SpeechFlow();
    let text = '';
    let beat = null;
    for (let i = 0; i < MAX_SPEECH_PIECES + 10; i += 1) {
      text += `w${i} `;
      beat = flow.update('A', [src('a', text)]);
    }
    expect(beat!.text.startsWith('w10 ')).toBe(true);
    expect(beat!.text.endsWith(`w${MAX_SPEECH_PIECES + 9} `)).toBe(true);
    // The ten dropped pieces ("w0 " to "w9 ") are counted, so each sentence keeps its place in the whole text.
    expect(beat!.dropped).toBe(30);
    expect(flow.update('B', [src('b', 'Fresh.')])).toEqual({ id: 'hole-flow', text: 'Fresh.', streaming: false });
  });

  it.each([
    ['one line', 'One. Two!  Three?', [['One.', 0], ['Two!', 5], ['Three?', 11]]],
    ['lines and blanks', '  Lead.\n\nNext line. End', [['Lead.', 2], ['Next line.', 9], ['End', 20]]],
    ['no break after a dot inside a word', 'v1.2 is out.\n', [['v1.2 is out.', 0]]],
    ['white space only', ' \n \t', []],
  ])('finds where each sentence starts: %s', (_name, text, expected) => {
    const found = sentencesAt(text);
    expect(found.map((sentence) => [sentence.text, sentence.at])).toEqual(expected);
    expect(found.map((sentence) => sentence.text)).toEqual(splitSentences(text));
    for (const sentence of found) expect(text.slice(sentence.at).startsWith(sentence.text)).toBe(true);
  });

  it('a new set of threads starts the text over', () => {
    const flow = new SpeechFlow();
    flow.update('A', [src('a', 'Old words.')]);
    expect(flow.update('A|B', [src('b', 'New words.')])!.text).toBe('New words.');
  });

  it('an unchanged read returns the same beat object', () => {
    const flow = new SpeechFlow();
    const first = flow.update('A', [src('a', 'Same.')]);
    expect(flow.update('A', [src('a', 'Same.')])).toBe(first);
  });
});

const reply = (id: string, content: string, createdAt: string, meta: Record<string, unknown> = {}): FeedItem => ({ id, type: 'text', role: 'assistant', content, createdAt, metadata: meta });

describe('speech sources', () => {
  it('orders replies of both threads by creation time, ties by thread then id, live texts last', () => {
    const sources = speechSources([
      {
        threadId: 'A',
        items: [reply('a2', 'A later', '2026-12-20T10:00:02Z'), reply('a1', 'A first', '2026-12-20T10:00:00Z'), reply('a3', 'tie A', '2026-12-20T10:00:05Z')],
        assistant: { id: 'live-a', content: 'A streams' },
        reasoning: { id: 't1:wake:2:reasoning', content: 'thinking' },
      },
      {
        threadId: 'B',
        items: [reply('b1', 'B middle', '2026-12-20T10:00:01Z'), reply('b0', 'tie B', '2026-12-20T10:00:05Z')],
        assistant: null,
        reasoning: { id: 't2:reasoning', content: 'not a wake row' },
      },
    ]);
    expect(sources.map((s) => [s.text, s.live])).toEqual([
      ['A first', false],
      ['B middle', false],
      ['A later', false],
      ['tie A', false],
      ['tie B', false],
      ['A streams', true],
      ['thinking', true],
    ]);
  });

  it('leaves out the Roduzazed, reasoning, preparation rows, session cards, user and empty items', () => {
    const at = '2026-12-20T10:00:00Z';
    const items: FeedItem[] = [
      reply('r', 'wake text', at, { actor: 'roduzazed', roduzazed: true, humanProxy: true }),
      reply('think', 'reasoned', at, { reasoning: true }),
      { id: 'prep', type: 'system', role: 'system', content: 'Preparing…', createdAt: at, metadata: { specialtyKind: 'prep_notice' } },
      { id: 'card', type: 'system', role: 'system', content: 'Go', createdAt: at, metadata: { specialtyKind: 'roduzazed_session' } },
      { id: 'u', type: 'user', role: 'user', content: 'hi', createdAt: at },
      reply('empty', '   ', at),
      reply('kept', 'Agent words', at),
    ];
    expect(speechSources([{ threadId: 'A', items, assistant: null, reasoning: null }]).map((s) => s.text)).toEqual(['Agent words']);
  });

  it('a streaming wake reasoning row is live text; a finished one or another reasoning row is not', () => {
    const row = (id: string, content: string, meta: Record<string, unknown>): FeedItem => ({ id, type: 'text', role: 'user', content, metadata: { actor: 'roduzazed', roduzazed: true, humanProxy: true, liveKind: 'reasoning', reasoning: true, ...meta } });
    const items = [
      row('job:wake:3:reasoning', 'Weighing the plan', { streaming: true }),
      row('job:wake:2:reasoning', 'Old thought', { streaming: false, turnCompletedAt: 'x' }),
      row('job:other:reasoning', 'Not a wake', { streaming: true }),
    ];
    const sources = speechSources([{ threadId: 'A', items, assistant: null, reasoning: { id: 'job:wake:3:reasoning', content: 'Weighing' } }]);
    expect(sources.map((s) => [s.text, s.live])).toEqual([['Weighing the plan', true]]);
  });

  it('the live text of a reply stands in for its empty pending item', () => {
    const items = [reply('assistant_t1', '', '2026-12-20T10:00:00Z', { pending: true, streaming: true }), reply('z', 'After', '2026-12-20T10:00:09Z')];
    const sources = speechSources([{ threadId: 'A', items, assistant: { id: 'assistant_t1', content: 'Live' }, reasoning: null }]);
    expect(sources.map((s) => [s.text, s.live])).toEqual([
      ['Live', true],
      ['After', false],
    ]);
  });
});

describe('sentences', () => {
  it.each([
    ['One. Two! Three? Four', ['One.', 'Two!', 'Three?', 'Four']],
    ['Line one\nLine two.', ['Line one', 'Line two.']],
    ['v1.2 stays whole. Next', ['v1.2 stays whole.', 'Next']],
    ['\n\nSpaced.\n\n', ['Spaced.']],
  ])('%j', (textIn, expected) => {
    expect(splitSentences(textIn)).toEqual(expected);
  });
});

describe('run signals', () => {
  const prep = (id: string, kind: string, webQueries: unknown): FeedItem => ({ id, type: 'system', role: 'system', content: '', metadata: { specialtyKind: 'prep_notice', prepStep: { kind, phase: 'done', webQueries } } });

  it('web queries: the union of the research rows, duplicates removed case-insensitively', () => {
    const a = [prep('p1', 'research', ['Vite config', '  ', 'react 19']), prep('p2', 'planning', ['ignored'])];
    const b = [prep('p3', 'research', ['vite CONFIG', 'Tailwind v4']), prep('p4', 'research', 'not a list')];
    expect(runWebQueries([a, b])).toEqual(['Vite config', 'react 19', 'Tailwind v4']);
    expect(runWebQueries([[], []])).toEqual([]);
  });

  it.each<[string, FeedItem[], boolean]>([
    ['an empty feed', [], false],
    ['only preparation rows and cards', [prep('p', 'research', []), { id: 'c', type: 'system', metadata: { specialtyKind: 'roduzazed_session' } }], false],
    ['a Roduzazed tool row', [{ id: 't', type: 'tool', metadata: { actor: 'roduzazed', roduzazed: true } }], false],
    ['reasoning only', [reply('r', 'hmm', '', { reasoning: true })], false],
    ['an empty pending reply', [reply('p', '', '', { pending: true })], false],
    ['a coding tool', [{ id: 't', type: 'tool', name: 'read_file' }], true],
    ['an agent reply with content', [reply('a', 'On it.', '')], true],
  ])('occupied: %s', (_name, items, occupied) => {
    expect(isRunOccupied([[], items])).toBe(occupied);
  });
});
