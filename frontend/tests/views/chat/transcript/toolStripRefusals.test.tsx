// A tool strip with a call the folder's file policy refused, drawn from receipts of the core's shape:
// the refused read keeps its card with the paths it named and the reason (as the model was told it),
// while it runs and once its block has settled, where an ordinary failed lookup leaves the strip.
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../../src/feed/feedItem';
import { batchRowStatus } from '../../../../src/turn/tools/mutationBatch';
import { buildToolRows } from '../../../../src/turn/tools/toolEvents';
import { ActivityStrip } from '../../../../src/views/chat/transcript/tools/ToolActivity';
import { testRoot } from '../../../support/testRoot';

const REASON = 'Hidden from the agent by the user.';

// A receipt as the core sends it in a turn's tool results.
const receipt = (id: string, status: string, paths: string[], extra: Partial<FeedItem> = {}): FeedItem => ({
  id,
  type: 'tool',
  name: 'workspace_read_files',
  status,
  args: { paths },
  label: 'Inspect',
  wireKind: 'inspect',
  metadata: { workspaceRuntime: true, wireKind: 'inspect' },
  observation: { kind: 'workspace_read_files' },
  ...extra,
});

const refused = receipt('call_hidden', 'error', ['/toolz/_version.py'], {
  error: REASON,
  result: REASON,
  metadata: { workspaceRuntime: true, wireKind: 'inspect', refused: true },
});
const failed = receipt('call_broken', 'error', ['/src/odd.ts'], { error: 'database is locked', result: 'database is locked' });
const read = receipt('call_core', 'done', ['/toolz/core.py'], { observation: { kind: 'workspace.read_files', summary: 'vovovedi inspected 1 file.' } });

const view = testRoot();

function draw(events: FeedItem[], settled: boolean) {
  const rows = buildToolRows(events, (batch) => batchRowStatus(batch, settled));
  act(() => view.root.render(<ActivityStrip rows={rows} root="/work/toolz" chatId="chat-1" settled={settled} />));
}

const refusalsShown = () => [...view.container.querySelectorAll('[data-testid=tool-refusal]')].map((node) => node.textContent);

describe('a refused call in a tool strip', () => {
  it.each([
    ['while the block runs', false],
    ['once the block has settled', true],
  ])('keeps its card with the paths and the reason %s', async (_when, settled) => {
    draw([read, refused, failed], settled);
    // Past the moment failed rows leave a running block.
    await act(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(refusalsShown()).toEqual([`/toolz/_version.py: ${REASON}`]);
    expect(view.container.textContent).not.toContain('database is locked');
    expect(view.container.querySelector('.tool-summary [aria-label=Failed]')).not.toBeNull();
  });

  it('shows no refusal for a strip without one', () => {
    draw([read, failed], true);
    expect(refusalsShown()).toEqual([]);
    expect(view.container.querySelector('.tool-summary [aria-label=Done]')).not.toBeNull();
  });
});
