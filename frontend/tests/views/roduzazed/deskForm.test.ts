// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { closedDesk, deskFormReducer, type DeskForm, type DeskFormAction } from '../../../src/views/roduzazed/desk/deskForm';

const form = (fields: Partial<DeskForm> = {}): DeskForm => ({ ...closedDesk(1), ...fields });

describe('the desk form', () => {
  it.each<[string, DeskForm, DeskFormAction, DeskForm]>([
    [
      'an opening starts afresh on the goal box, with the window’s folder and the stored setting',
      form({ tab: 'past', tabSettles: true, expanded: true, folder: '/old', attached: [{ folder: '/x', isWritable: true }], clarify: true }),
      { type: 'opened', folder: '/work/app', clarify: false, now: 5 },
      form({ folder: '/work/app', clarify: false, now: 5 }),
    ],
    ['the snapshot picks the tab and the tab settles from then on', form(), { type: 'snapshotRead', tab: 'live' }, form({ tab: 'live', tabSettles: true })],
    ['a new goal keeps the goal box', form(), { type: 'snapshotRead' }, form({ tabSettles: true })],
    ['"Live" with nothing live moves to "Past"', form({ tab: 'live' }), { type: 'settle', liveCount: 0, pastCount: 2 }, form({ tab: 'past' })],
    ['"Live" with nothing at all moves to the goal box', form({ tab: 'live' }), { type: 'settle', liveCount: 0, pastCount: 0 }, form({ tab: 'run' })],
    ['a folder chosen', form(), { type: 'folder', folder: '/work/b' }, form({ folder: '/work/b' })],
  ])('%s', (_name, before, action, after) => expect(deskFormReducer(before, action)).toEqual(after));

  it.each<[string, DeskForm, DeskFormAction]>([
    ['"Live" with jobs live', form({ tab: 'live' }), { type: 'settle', liveCount: 1, pastCount: 0 }],
    ['the same tab', form({ tab: 'past' }), { type: 'tab', tab: 'past' }],
    ['the same size', form({ expanded: true }), { type: 'expanded', expanded: true }],
  ])('%s keeps the same state value', (_name, before, action) => expect(deskFormReducer(before, action)).toBe(before));
});
