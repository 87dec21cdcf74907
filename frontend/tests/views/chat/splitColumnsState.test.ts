// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { firstSplitColumns, splitColumnsReducer, type SplitColumnsAction, type SplitColumnsState } from '../../../src/views/chat/columns/splitColumnsState';

const state = (fields: Partial<SplitColumnsState> = {}): SplitColumnsState => ({ ...firstSplitColumns(2), ...fields });

describe('the split view’s state', () => {
  it('starts with equal columns, no chat without a folder and no failure', () => {
    expect(firstSplitColumns(3)).toEqual({ widths: [100 / 3, 100 / 3, 100 / 3], chatOnly: new Set(), error: '' });
    expect(firstSplitColumns(0).widths).toEqual([]);
  });

  it.each<[string, SplitColumnsState, SplitColumnsAction, SplitColumnsState]>([
    ['a column more makes them equal again', state({ widths: [70, 30] }), { type: 'columnsChanged', count: 3 }, state({ widths: [100 / 3, 100 / 3, 100 / 3] })],
    ['a divider moved', state(), { type: 'resized', widths: [60, 40] }, state({ widths: [60, 40] })],
    ['a chat goes on without a folder', state({ chatOnly: new Set(['a']) }), { type: 'chatOnly', chatId: 'b' }, state({ chatOnly: new Set(['a', 'b']) })],
    ['an add that failed says why', state(), { type: 'addFailed', error: 'Could not add a chat.' }, state({ error: 'Could not add a chat.' })],
    ['the next add clears it', state({ error: 'Could not add a chat.' }), { type: 'addStarted' }, state()],
  ])('%s', (_name, before, action, after) => expect(splitColumnsReducer(before, action)).toEqual(after));

  it.each<[string, SplitColumnsState, SplitColumnsAction]>([
    ['the same number of columns keeps their widths', state({ widths: [70, 30] }), { type: 'columnsChanged', count: 2 }],
    ['an add with no failure before', state(), { type: 'addStarted' }],
  ])('%s (the same state value)', (_name, before, action) => expect(splitColumnsReducer(before, action)).toBe(before));

  it('a chat marked without a folder leaves the earlier set as it was', () => {
    const before = state({ chatOnly: new Set(['a']) });
    splitColumnsReducer(before, { type: 'chatOnly', chatId: 'b' });
    expect([...before.chatOnly]).toEqual(['a']);
  });
});
