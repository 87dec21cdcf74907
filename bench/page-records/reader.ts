// Times the page's reader of the core's records (frontend/src/core/pageRecords.ts) on what it reads most: a
// stream's text delta (every piece of a reply), a feed envelope, and a Roduzazed table of 20 jobs; against the
// reader kept beside it as it was before it walked by list (`--before <file>`), interleaved pair by pair.
//
//   git show <commit>:frontend/src/core/pageRecords.ts > ../bench/page-records/before.ts   (from frontend/)
//   cd frontend && npx vite-node ../bench/page-records/reader.ts [--before ../bench/page-records/before.ts] [--pairs 5] [--reads 200000]
import { loadavg } from 'node:os';
import { resolve } from 'node:path';

import { fitsSchema } from '../../frontend/src/core/pageRecords';
import { FeedEnvelopeSchema, RoduzazedJobTableSchema, TextDeltaSchema } from '../../frontend/src/core/pageRecords.generated';
import type { PageSchema } from '../../frontend/src/core/pageRecords';
import { coreTable } from '../../frontend/tests/support/roduzazedTable';

const arg = (name: string, fallback: string) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const pairs = Number(arg('pairs', '5'));
const reads = Number(arg('reads', '200000'));
const before = arg('before', '');

const delta = { kind: 'reply', content: 'The next few words of the reply', fragment: true };
const envelope = { jobId: '', threadId: 't1', chatId: 't1', sessionId: 's1', turnId: 'u1', wakeIndex: 2, assistantLiveId: 'a1', mode: 'chat', windowLabel: 'main' };
const table = coreTable(Array.from({ length: 20 }, (_, i) => ({ id: `job-${i}` })));

type Fits = (value: unknown, schema: PageSchema) => boolean;
const cases: [string, unknown, PageSchema, number][] = [
  ['text delta', delta, TextDeltaSchema as PageSchema, reads],
  ['feed envelope', envelope, FeedEnvelopeSchema as PageSchema, reads],
  ['job table (20 jobs)', table, RoduzazedJobTableSchema as PageSchema, Math.max(1, Math.floor(reads / 20))],
];

function time(fits: Fits, value: unknown, schema: PageSchema, count: number): number {
  const start = performance.now();
  let taken = 0;
  for (let i = 0; i < count; i += 1) if (fits(value, schema)) taken += 1;
  const spent = performance.now() - start;
  if (taken !== count) throw new Error('a payload of the record was refused');
  return (spent * 1e6) / count;
}

const readers: [string, Fits][] = [['now', fitsSchema]];
if (before) readers.unshift(['before', ((await import(resolve(before))) as { fitsSchema: Fits }).fitsSchema]);

console.log(`load ${loadavg().map((n) => n.toFixed(1)).join(' ')}; ${pairs} pairs; ns a read`);
for (const [name, value, schema, count] of cases) {
  const figures = new Map<string, number[]>(readers.map(([label]) => [label, []]));
  for (const [, fits] of readers) time(fits, value, schema, count);
  for (let pair = 0; pair < pairs; pair += 1) {
    for (const [label, fits] of pair % 2 === 0 ? readers : [...readers].reverse()) figures.get(label)!.push(time(fits, value, schema, count));
  }
  const line = readers.map(([label]) => {
    const sorted = [...figures.get(label)!].sort((a, b) => a - b);
    return `${label} median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} (${sorted.map((n) => n.toFixed(0)).join(' / ')})`;
  });
  console.log(`${name}: ${line.join('; ')}`);
}
