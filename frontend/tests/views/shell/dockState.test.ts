// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { dockReducer, type DockAction, type DockState } from '../../../src/views/shell/dockState';

const docked: DockState = { chatShare: 60, collapsed: false, slideOffset: 0, tuckWidth: 420, slideIntent: null, splitDragging: false };
const dock = (fields: Partial<DockState> = {}): DockState => ({ ...docked, ...fields });

describe('the docked workspace surface', () => {
  it.each<[string, DockState, DockAction, DockState]>([
    ['a collapse slides the surface out by its width', dock(), { type: 'collapse', tuckWidth: 500, chatShare: 62 }, dock({ tuckWidth: 500, chatShare: 62, slideIntent: 'out', slideOffset: 500 })],
    ['a collapse after a drag pushed it far tucks it at once', dock({ slideOffset: 300, splitDragging: true }), { type: 'collapse', tuckWidth: 500, chatShare: 62 }, dock({ tuckWidth: 500, chatShare: 62, slideIntent: 'out', slideOffset: 500, collapsed: true })],
    ['the end of the slide out tucks it', dock({ slideIntent: 'out', slideOffset: 500 }), { type: 'slideSettled' }, dock({ slideOffset: 500, collapsed: true })],
    ['a tucked surface comes back from where it was tucked', dock({ collapsed: true, slideOffset: 500, tuckWidth: 500 }), { type: 'expand' }, dock({ slideIntent: 'in', slideOffset: 500, tuckWidth: 500 })],
    ['then slides home', dock({ slideIntent: 'in', slideOffset: 500 }), { type: 'slideHome' }, dock({ slideIntent: 'in' })],
    ['the end of the slide in is done', dock({ slideIntent: 'in' }), { type: 'slideSettled' }, dock()],
    ['a sliding surface comes back from where it is', dock({ slideIntent: 'out', slideOffset: 200 }), { type: 'expand' }, dock({ slideIntent: 'in' })],
    ['a drag step moves the share and the push', dock({ splitDragging: true }), { type: 'dragStep', step: { chatShare: 70, slideOffset: 40, slideIntent: 'out' } }, dock({ splitDragging: true, chatShare: 70, slideOffset: 40, slideIntent: 'out' })],
    ['a drag that did not push it away lets it back', dock({ slideOffset: 40, slideIntent: 'out' }), { type: 'dragReturn' }, dock()],
    ['a double click docks it at its width', dock({ collapsed: true, slideOffset: 500, slideIntent: 'out' }), { type: 'dockAtWidth', chatShare: 72 }, dock({ chatShare: 72 })],
  ])('%s', (_name, before, action, after) => expect(dockReducer(before, action)).toEqual(after));

  it('a slide that has not ended keeps the same state value', () => {
    const sliding = dock({ slideIntent: 'in', slideOffset: 200 });
    expect(dockReducer(sliding, { type: 'slideSettled' })).toBe(sliding);
  });
});
