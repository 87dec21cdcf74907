// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';

import type { RoduzazedWake } from '../../../src/core/pageRecords.generated';
import { cleanTruthLines, offerTruthWake, resetTruthLinesForTests, subscribeTruthLines, truthLinesOf, truthRollOf } from '../../../src/roduzazed/run/truthLines';
import { coreWake } from '../../support/roduzazedTable';

const wake = (over: Record<string, unknown> = {}) =>
  coreWake({
    wakeId: 'w1',
    jobId: 'job-1',
    atMs: 100,
    actor: 'world_recon_outcome_truth',
    structuredOutput: { whatShouldBeTrue: ['The app builds'] },
    codingThreadId: 'thread-a',
    ...over,
  });

describe('truth lines', () => {
  afterEach(() => resetTruthLinesForTests());

  it('cleans the lines: white space collapsed, blanks dropped, duplicates removed case-insensitively', () => {
    expect(cleanTruthLines(['  The   app\nbuilds ', '', '   ', 'the APP builds', 'Tests pass', 7, null])).toEqual(['The app builds', 'Tests pass']);
    expect(cleanTruthLines('not a list')).toEqual([]);
  });

  it.each<[string, (RoduzazedWake | null)[], string[]]>([
    ['a truth wake stores its lines', [wake()], ['The app builds']],
    ['another actor is ignored', [wake({ actor: 'coding' })], []],
    ['a wake without an output list is ignored', [wake(), wake({ atMs: 200, structuredOutput: undefined })], ['The app builds']],
    // The core writes its wake records in camel case alone (its reader refuses any other shape); the model's own output may use either form.
    ['a wake the reader refused', [null], []],
    ['the output list in snake case is read', [wake({ structuredOutput: { what_should_be_true: ['Snake'] } })], ['Snake']],
    ['the latest wake wins', [wake(), wake({ atMs: 300, structuredOutput: { whatShouldBeTrue: ['Newer'] } })], ['Newer']],
    ['an older wake arriving late does not replace a newer one', [wake({ atMs: 300, structuredOutput: { whatShouldBeTrue: ['Newer'] } }), wake({ atMs: 100 })], ['Newer']],
    ['a later wake may empty the lines', [wake(), wake({ atMs: 300, structuredOutput: { whatShouldBeTrue: [] } })], []],
  ])('%s', (_name, wakes, expected) => {
    for (const w of wakes) offerTruthWake(w);
    expect(truthLinesOf('job-1')).toEqual(expected);
  });

  it('finds the lines from the coding thread when the job id is not known', () => {
    offerTruthWake(wake());
    expect(truthLinesOf('', 'thread-a')).toEqual(['The app builds']);
    expect(truthLinesOf('', 'thread-b')).toEqual([]);
    expect(truthRollOf('job-1')).toMatchObject({ codingThreadId: 'thread-a', atMs: 100 });
  });

  it('tells its readers on a change only', () => {
    let told = 0;
    subscribeTruthLines(() => (told += 1));
    offerTruthWake(wake());
    offerTruthWake(wake({ atMs: 150 }));
    offerTruthWake(wake({ atMs: 160, structuredOutput: { whatShouldBeTrue: ['Other'] } }));
    expect(told).toBe(2);
  });
});
