// Read and lookup rows drawn from what the core wrote in a chat through the test host (two turns of several
// rounds, a restart, a third turn; fixtures/lookupRows.json keeps the turns' tool results as the window got
// them and the rows the window loaded after the restart, and a read called again until the core answered it as
// a repeat, from a chat of its own): each row's face names the files read or counts the queries, its result
// opens to the core's own text, and the phone's thread names the row by the core's
// label; the later call of a batched lookup is left out. A row under keys no writer writes names nothing
// from them.
import { act } from 'react';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { messageOfFeedItem } from '../../../src/remotePhone/phoneThread';
import { expandedResultText, toolFace, toolResultText } from '../../../src/turn/tools/toolFaces';
import { isInternalEvent, type ToolRow } from '../../../src/turn/tools/toolEvents';
import { SingleToolRow } from '../../../src/views/chat/transcript/tools/ToolActivity';
import { testRoot } from '../../support/testRoot';

const rows = JSON.parse(readFileSync(join(__dirname, 'fixtures', 'lookupRows.json'), 'utf8')) as { live: FeedItem[]; loaded: FeedItem[] };

const view = testRoot();

function draw(event: FeedItem) {
  const status = String(event.status) as ToolRow['status'];
  const row: ToolRow = { type: 'event', id: event.id, event, status };
  act(() => view.root.render(<SingleToolRow row={row} root="<folder>" chatId="dump-chat" settled />));
}

const face = () => view.container.querySelector('.tool-face-text')?.textContent;

function opened(): string | undefined {
  const button = view.container.querySelector<HTMLButtonElement>('.tool-face');
  act(() => button?.click());
  return view.container.querySelector('.tool-result')?.textContent;
}

const REPEATED = 'you called this 3x already with the same request. Nothing will change. Find another path.';

// Each row the core wrote: the face the card shows and the phone's line.
const SHOWN: [id: string, face: string, phone: string][] = [
  ['d_read', 'Inspected app.ts, README.md', 'Inspected: src/app.ts, README.md'],
  ['d_query', 'Inspected app.ts', 'Searched'],
  ['d_miss', 'Inspected gone.ts, src', 'Inspected: src/gone.ts, src'],
  ['d_none', 'Inspected', 'Inspected'],
  ['d_many', 'Searched 2 queries', 'Searched'],
  ['d_escape', 'Inspect failed passwd', 'Inspect failed: /etc/passwd'],
  ['d_blank', 'Searched', 'Searched'],
  ['d_read2', 'Inspected unit.ts', 'Inspected: src/unit.ts'],
  ['d_nohit', 'Searched 1 query', 'Searched'],
  ['d_query2', 'Searched 1 query', 'Searched'],
  ['d_again3', REPEATED, `${REPEATED}: src/app.ts`],
];

const cases = (road: 'live' | 'loaded') =>
  SHOWN.map(([id, shown, phone]) => {
    const event = rows[road].find((each) => each.id === id);
    if (!event) throw new Error(`no ${road} row ${id} in the fixture`);
    return [id, event, shown, phone] as const;
  });

describe.each(['live', 'loaded'] as const)('a read or lookup row the core wrote, %s', (road) => {
  it.each(cases(road))('%s', (_id, event, shown, phone) => {
    draw(event);
    expect(face()).toBe(shown);
    expect(toolFace(event)).toBe(shown);
    // The result is the core's text: its error for a failed call, else what the model was given.
    const given = String(event.error ?? event.result);
    expect(toolResultText(event)).toBe(given);
    expect(opened()).toBe(expandedResultText(given));
    // The phone takes a turn's tool results as tool rows, as it takes the rows it loads.
    expect(messageOfFeedItem({ ...event, type: 'tool' })?.text).toBe(phone);
  });

  it('leaves out the later call of a batched lookup', () => {
    const later = rows[road].find((each) => each.id === 'd_many2');
    expect(later && isInternalEvent(later)).toBe(true);
  });
});

const stray = (name: string, wireKind: string, label: string, observation: Record<string, unknown>): FeedItem => ({
  id: 'd_stray',
  type: 'tool',
  name,
  status: 'done',
  label,
  wireKind,
  args: {},
  observation,
  result: 'FILE INSPECTED: /src/old.ts',
});

describe('a row under keys no writer writes', () => {
  it.each([
    [
      'a read',
      stray('workspace_read_files', 'inspect', 'Inspected', {
        kind: 'workspace.read_files',
        path: '/src/old.ts',
        toolReceipt: { invocationPaths: ['/src/old.ts'], hitPaths: ['/src/old.ts'] },
        contextBlocks: [{ path: '/src/old.ts' }],
        blocks: [{ filePath: '/src/old.ts' }],
      }),
      'Inspected',
    ],
    ['a lookup', stray('workspace_query', 'query', 'Searched', { kind: 'workspace.query', query: 'old', queries: ['old', 'older'] }), 'Searched'],
  ])('%s names nothing from them', (_what, event, shown) => {
    draw(event);
    expect(face()).toBe(shown);
  });
});
