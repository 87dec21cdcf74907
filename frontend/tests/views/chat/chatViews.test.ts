// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { Room } from '../../../src/chat/roomsState';
import { dragDivider, equalWidths } from '../../../src/views/chat/columns/columnWidths';
import { activityLight, cutLabel, dockBottomOffset, railBuckets } from '../../../src/views/chat/sideChats/dockRail';

const room = (id: string, folder: string, updatedAt: string | null): Room => ({
  id,
  title: id,
  updatedAt,
  minimized: true,
  isGenerating: false,
  folder,
  folderLabel: '',
  folderBound: folder !== '',
  roduzazedJobId: '',
  roduzazedThreadIdB: '',
  roduzazedOutcomeIntent: '',
  roduzazedStatus: '',
  roduzazedPaused: false,
  roduzazedLive: false,
  roduzazedSettled: false,
});

describe('dock rail', () => {
  it.each([
    ['atlas', 6, 'atlas'],
    ['website', 6, 'website'],
    ['websites', 6, 'websites'],
    ['documentation', 6, 'docume...'],
    ['documentation-site-2026', 15, 'documentation-s...'],
  ])('cutLabel(%j, %i) is %j', (label, limit, expected) => expect(cutLabel(label, limit)).toBe(expected));

  it('puts the workspace folder first, then by the newest room, and rooms without a folder under "Other"', () => {
    const buckets = railBuckets(
      [room('a', '/w/other', '2026-01-05'), room('b', '/w/atlas', '2026-01-01'), room('c', '', '2026-01-09'), room('d', '/w/atlas', '2026-01-03')],
      { layout: 'classic', columns: [], workspaceRoot: '/W/atlas/' },
    );
    expect(buckets.map((b) => [b.label, b.title, b.rooms.map((r) => r.id)])).toEqual([
      ['atlas', '/w/atlas', ['d', 'b']],
      ['Other', 'Unsorted chats', ['c']],
      ['other', '/w/other', ['a']],
    ]);
  });

  it('in split view leaves out the rooms shown as columns', () => {
    const buckets = railBuckets([room('a', '', null), room('b', '', null)], { layout: 'columns', columns: ['a'], workspaceRoot: '' });
    expect(buckets.flatMap((b) => b.rooms.map((r) => r.id))).toEqual(['b']);
  });

  it.each([
    [{ waiting: true, generating: true, active: false, updatedAt: 'x', seenUpdatedAt: 'y' }, 'attention'],
    [{ waiting: false, generating: true, active: false, updatedAt: 'x', seenUpdatedAt: 'y' }, 'flight'],
    [{ waiting: false, generating: false, active: false, updatedAt: 'x', seenUpdatedAt: 'y' }, 'unread'],
    [{ waiting: false, generating: false, active: true, updatedAt: 'x', seenUpdatedAt: 'y' }, 'idle'],
    [{ waiting: false, generating: false, active: false, updatedAt: 'x', seenUpdatedAt: 'x' }, 'idle'],
  ])('activity light of %j is %s', (input, expected) => expect(activityLight(input)).toBe(expected));

  it.each([
    [800, 760, 24],
    [800, 795, 12],
    [800, null, 48],
  ])('dock offset from %i to %j is %i', (bottom, centre, expected) => expect(dockBottomOffset(bottom, centre)).toBe(expected));
});

describe('split columns', () => {
  it('start equal', () => {
    expect(equalWidths(3).map((w) => Math.round(w * 100) / 100)).toEqual([33.33, 33.33, 33.33]);
    expect(equalWidths(0)).toEqual([]);
  });

  it.each([
    [[50, 50], 0, 10, [60, 40]],
    [[50, 50], 0, 40, [78, 22]],
    [[50, 50], 0, -40, [22, 78]],
    [[40, 30, 30], 1, 20, [40, 38, 22]],
    [[50, 50], 1, 10, [50, 50]],
  ])('widths %j moved at %i by %i are %j', (widths, index, delta, expected) => expect(dragDivider(widths, index, delta)).toEqual(expected));
});
