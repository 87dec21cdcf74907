// Every shape of an edit call's row through the page's readers: the rows the core wrote in a host run of
// several turns with a restart between (fixtures/editResultShapes.json, held by the core's own test of the
// same run) and the rows the browser edition's writer writes for the same calls. Each observation is the
// generated record; the card's status, label and failure reason, the rejection test, the flight the
// approval row reads and the phone's row come out as the user sees them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readEditReceiptObservation } from '../../../src/core/pageRecords.generated';
import type { FeedItem } from '../../../src/feed/feedItem';
import { flightPaths } from '../../../src/turn/hostTurn/policyRefusedEdit';
import { runAgentTool, type AgentWorkspace, type ToolOutcome } from '../../../src/turn/browser/agentTools';
import { listHumanGates, resetHumanGatesForTests, resolveHumanGate } from '../../../src/turn/gates/humanGates';
import { editCardLabel, editFailureReason, isDeclinedEdit } from '../../../src/turn/tools/editCardLabel';
import { summarizeBatch } from '../../../src/turn/tools/mutationBatch';
import { singleEventStatus } from '../../../src/turn/tools/toolEvents';
import { messageOfFeedItem } from '../../../src/remotePhone/phoneThread';
import shapes from '../../fixtures/editResultShapes.json';

type Shape = keyof typeof shapes;

const coreRow = (shape: Shape): FeedItem => ({ type: 'tool', role: 'assistant', ...(shapes[shape].event as Record<string, unknown>) }) as FeedItem;

/** A browser folder of one file whose edits apply when the quoted text is there. */
function folder(files: Record<string, string>, refused: string[] = []): AgentWorkspace {
  return {
    readFile: async (path) => files[path] ?? '',
    listDir: async () => '',
    searchCode: async () => '',
    async editFile(path, search, replacement) {
      if (search === '') {
        if (path in files) throw new Error(`${path} already exists`);
        files[path] = replacement;
        return `Created ${path}`;
      }
      const current = files[path];
      if (current === undefined || !current.includes(search)) throw new Error('exact_text_to_replace was not found');
      files[path] = current.replace(search, replacement);
      return `Edited ${path}`;
    },
    executeCommand: async () => '',
    requestCredential: () => {},
    changeRefusal: (path) => (refused.includes(path) ? 'AI edits are blocked for this path.' : null),
  };
}

const edits = (from: string, to: string) => JSON.stringify({ edits: [{ path: 'docs/notes.md', exact_text_to_replace: from, replacement_text: to }] });

async function browserRow(id: string, name: string, args: string, options: { approve?: boolean; refused?: string[] } = {}): Promise<FeedItem> {
  const workspace = folder({ 'docs/notes.md': 'total = 1\n' }, options.refused);
  const running = runAgentTool({ id, name, arguments: args }, { chatId: 'c', turnId: 't', signal: new AbortController().signal, workspace, autoApprove: options.approve === undefined });
  if (options.approve !== undefined) {
    await vi.waitFor(() => expect(listHumanGates()).toHaveLength(1));
    resolveHumanGate(listHumanGates()[0].gateId, { approved: options.approve });
  }
  const outcome: ToolOutcome = await running;
  return {
    type: 'tool',
    role: 'assistant',
    id,
    name,
    args: JSON.parse(args),
    status: outcome.status,
    result: outcome.result,
    ...(outcome.status === 'error' ? { error: outcome.result } : {}),
    ...(outcome.observation ? { observation: outcome.observation } : {}),
    metadata: outcome.refused ? { refused: true } : {},
  } as FeedItem;
}

/** The browser's observation without what only it counts of a partly applied call (its flight's partial and failed paths). */
function coreKeys(observation: unknown): unknown {
  const { mutationFlight, ...rest } = observation as Record<string, unknown>;
  const { partial: _partial, failedPaths: _failed, ...flight } = mutationFlight as Record<string, unknown>;
  return { ...rest, mutationFlight: flight };
}

interface Shown {
  status: string;
  label: string;
  declined: boolean;
  reason: string;
  flightFiles: string[];
  phone: string;
}

function shown(row: FeedItem): Shown {
  const summary = summarizeBatch([row], true);
  const observation = row.observation as Record<string, unknown>;
  return {
    status: singleEventStatus(row),
    label: editCardLabel(summary, [row], { awaitingApproval: false, undone: false }),
    declined: isDeclinedEdit([row]),
    reason: editFailureReason([row]),
    flightFiles: flightPaths((observation.mutationFlight ?? {}) as Record<string, unknown>),
    phone: messageOfFeedItem(row)?.text ?? '',
  };
}

const APPLIED: Shown = { status: 'done', label: 'Applied 1 change across 1 file', declined: false, reason: '', flightFiles: ['/docs/notes.md'], phone: 'Applied: docs/notes.md' };
const CREATED: Shown = { status: 'done', label: 'Created 1 file', declined: false, reason: '', flightFiles: ['docs/extra.md'], phone: 'Created: docs/extra.md' };
const REFUSED: Shown = { status: 'error', label: 'Rejected by you · nothing was changed', declined: true, reason: '', flightFiles: ['docs/notes.md'], phone: 'Rejected by you · nothing was changed: docs/notes.md' };
const FAILED: Shown = {
  status: 'error',
  label: 'Applying changes failed',
  declined: false,
  reason: 'exact_text_to_replace was not found in /docs/notes.md.',
  flightFiles: ['docs/notes.md'],
  // The phone's row says why, as the desktop's card does.
  phone: 'Apply failed: docs/notes.md · exact_text_to_replace was not found in /docs/notes.md.',
};

describe('an edit row in every shape the core writes it', () => {
  it.each<[Shape, Shown]>([
    ['applied', APPLIED],
    ['created', CREATED],
    ['refused', REFUSED],
    ['failed', FAILED],
    ['applied_after_restart', APPLIED],
  ])('%s', (shape, expected) => {
    const row = coreRow(shape);
    expect(readEditReceiptObservation(row.observation)).not.toBeNull();
    expect(shown(row)).toEqual(expected);
  });
});

describe('an edit row as the browser edition writes it', () => {
  beforeEach(() => resetHumanGatesForTests());
  afterEach(() => resetHumanGatesForTests());

  it.each<[string, () => Promise<FeedItem>, Partial<Shown>]>([
    ['applied', () => browserRow('b_applied', 'files_make_edits', edits('total = 1', 'total = 2')), { status: 'done', label: 'Applied 1 change across 1 file', declined: false, reason: '' }],
    ['created', () => browserRow('b_created', 'files_create_new', JSON.stringify({ path: 'docs/extra.md', content: '# Extra\n' })), { ...CREATED, phone: 'Create: docs/extra.md' }],
    ['refused by the user', () => browserRow('b_refused', 'files_make_edits', edits('total = 1', 'total = 9'), { approve: false }), REFUSED],
    ['approved', () => browserRow('b_approved', 'files_make_edits', edits('total = 1', 'total = 3'), { approve: true }), { status: 'done', declined: false }],
    ['partly applied', () => browserRow('b_partly', 'files_make_edits', JSON.stringify({ edits: [{ path: 'docs/notes.md', exact_text_to_replace: 'total = 1', replacement_text: 'total = 2' }, { path: 'docs/other.md', exact_text_to_replace: 'x', replacement_text: 'y' }] })), { status: 'done', label: 'Applied 1 of 2 changes across 2 files', declined: false }],
    ['failed', () => browserRow('b_failed', 'files_make_edits', edits('total = 7', 'total = 8')), { status: 'error', label: 'Applying changes failed', declined: false, reason: 'docs/notes.md: exact_text_to_replace was not found' }],
    ['refused by the folder\u2019s policy', () => browserRow('b_policy', 'files_make_edits', edits('total = 1', 'total = 2'), { refused: ['docs/notes.md'] }), { status: 'error', label: 'Refused · docs/notes.md: AI edits are blocked for this path.', declined: false }],
  ])('%s', async (_name, make, expected) => {
    const row = await make();
    expect(readEditReceiptObservation(coreKeys(row.observation))).not.toBeNull();
    expect(shown(row)).toMatchObject(expected);
  });

  it('writes the keys the core writes for the same calls', async () => {
    const pairs: [FeedItem, Shape][] = [
      [await browserRow('b_applied', 'files_make_edits', edits('total = 1', 'total = 2')), 'applied'],
      [await browserRow('b_created', 'files_create_new', JSON.stringify({ path: 'docs/extra.md', content: '# Extra\n' })), 'created'],
      [await browserRow('b_failed', 'files_make_edits', edits('total = 7', 'total = 8')), 'failed'],
    ];
    const keys = (value: unknown) => Object.keys(value as object).sort();
    for (const [browser, shape] of pairs) {
      const core = coreRow(shape).observation as Record<string, unknown>;
      const written = coreKeys(browser.observation) as Record<string, unknown>;
      expect(keys(written)).toEqual(keys(core));
      expect(keys(written.mutationFlight)).toEqual(keys(core.mutationFlight));
      expect(written.createCount).toBe(core.createCount);
      expect(written.editCount).toBe(core.editCount);
    }
  });
});
