// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../src/feed/feedItem';
import { NOT_RUN_EDIT, REJECTED_BY_YOU, USER_DECLINED_EDIT, WAITING_FOR_APPROVAL, editCardLabel, editFailureReason, isDeclinedEdit } from '../../../src/turn/tools/editCardLabel';
import { EDIT_NOT_ANSWERED } from '../../../src/turn/browser/agentTools';
import { CALL_STOPPED } from '../../../src/turn/browser/browserTurn';
import { NO_RESULT } from '../../../src/turn/browser/turnRecords';
import { CALL_NOT_RUN } from '../../../src/threads/unfinishedTurns';
import { summarizeBatch } from '../../../src/turn/tools/mutationBatch';

const edit = (status: string, extra: Partial<FeedItem> = {}): FeedItem => ({
  id: 'call_edit',
  type: 'tool',
  name: 'files_make_edits',
  status,
  turnId: 't1',
  args: { edits: [{ path: 'report.py' }] },
  ...extra,
});
const applied = edit('done', { observation: { completed_changes: [{ path: 'report.py', kind: 'edit' }] } });

describe('edit card label', () => {
  it.each<[string, FeedItem, boolean, boolean, boolean, string]>([
    ['waiting for approval', edit('running'), false, true, false, WAITING_FOR_APPROVAL],
    ['running without a pending approval', edit('running'), false, false, false, 'Applying changes...'],
    ['rejected by the user', edit('error', { error: USER_DECLINED_EDIT }), true, false, false, REJECTED_BY_YOU],
    ['rejected, read back from the result text', edit('error', { result: USER_DECLINED_EDIT }), true, false, false, REJECTED_BY_YOU],
    ['failed for another reason', edit('error', { error: 'Disk full' }), true, false, false, 'Applying changes failed'],
    [
      'refused by the folder\u2019s file policy, with its reason',
      edit('error', { error: 'toolz/_version.py: Hidden from the agent by the user.', metadata: { workspaceRuntime: true, refused: true } }),
      true,
      false,
      false,
      'Refused · toolz/_version.py: Hidden from the agent by the user.',
    ],
    ['not run: the page went away while it waited (read back after a reload)', edit('error', { result: CALL_NOT_RUN, error: CALL_NOT_RUN }), true, false, false, NOT_RUN_EDIT],
    ['not run: the turn was stopped while it waited', edit('error', { result: CALL_STOPPED, error: CALL_STOPPED }), true, false, false, NOT_RUN_EDIT],
    ['not run: the stored turn had no result for it', edit('error', { result: NO_RESULT }), true, false, false, NOT_RUN_EDIT],
    ['not applied: stopped before the user answered', edit('error', { result: EDIT_NOT_ANSWERED, error: EDIT_NOT_ANSWERED }), true, false, false, NOT_RUN_EDIT],
    [
      'not applied: the app was killed before the user answered (read back after a restart)',
      edit('error', {
        result: 'No edit applied to src/cart.ts.\nReason: Not applied: the app quit before the user answered; the file was not changed.',
        error: 'Not applied: the app quit before the user answered; the file was not changed.',
      }),
      true,
      false,
      false,
      NOT_RUN_EDIT,
    ],
    ['applied', applied, true, false, false, 'Applied 1 change across 1 file'],
    ['applied and undone since', applied, true, false, true, 'Applied 1 change across 1 file · undone'],
  ])('%s', (_name, event, settled, awaitingApproval, undone, label) => {
    const events = [event];
    expect(editCardLabel(summarizeBatch(events, settled), events, { awaitingApproval, undone })).toBe(label);
  });

  it('tells a rejection from other failures', () => {
    expect(isDeclinedEdit([edit('error', { observation: { kind: 'files_make_edits', summary: USER_DECLINED_EDIT } })])).toBe(true);
    expect(isDeclinedEdit([edit('error', { error: 'Disk full' })])).toBe(false);
  });

  it.each<[string, FeedItem[], string]>([
    ['a refusal, in the words the model read', [edit('error', { error: 'report.py: AI edits are blocked for this path.' })], 'report.py: AI edits are blocked for this path.'],
    ['read from the result when there is no error', [edit('error', { result: 'Disk full' })], 'Disk full'],
    ['each line once over the calls', [edit('error', { error: 'Disk full' }), { ...edit('error', { error: 'Disk full\nTry again later.' }), id: 'call_two' }], 'Disk full\nTry again later.'],
    ['none for a rejection (the label says it)', [edit('error', { error: USER_DECLINED_EDIT })], ''],
    ['none for an applied edit', [applied], ''],
  ])('the failure reason: %s', (_name, events, reason) => {
    expect(editFailureReason(events)).toBe(reason);
  });
});
