// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  applyOpenRooms,
  deriveRooms,
  EMPTY_ROOMS,
  floatingRooms,
  focusedRoom,
  focusRoom,
  folderLabelOf,
  legacyRoomIds,
  pinRoom,
  roomTitle,
  type RoomsState,
} from '../../src/chat/roomsState';
import { roomRunInfo, type RoomRunNote } from '../../src/chat/roomRuns';
import { clampGeometry, defaultGeometry, fitInside, offsetFromOthers, resizeGeometry, snapToCorner } from '../../src/chat/pipGeometry';

const withRooms = (patch: Partial<RoomsState>): RoomsState => ({ ...EMPTY_ROOMS, ...patch });

describe('applyOpenRooms', () => {
  it('a cold start docks every restored room, none focused', () => {
    const { state, added } = applyOpenRooms(EMPTY_ROOMS, ['a', 'b', ' c ', 'a', ''], { a: '/w' }, { cold: true });
    expect(state.openRoomIds).toEqual(['a', 'b', 'c']);
    expect(Array.from(state.minimized)).toEqual(['a', 'b', 'c']);
    expect(state.focusedId).toBeNull();
    expect(state.folders).toEqual({ a: '/w' });
    expect(added).toEqual(['a', 'b', 'c']);
  });

  it('a cold start with no rooms keeps the docked set', () => {
    const before = withRooms({ minimized: new Set(['x']) });
    expect(Array.from(applyOpenRooms(before, [], {}, { cold: true }).state.minimized)).toEqual(['x']);
  });

  it('a warm apply keeps docked rooms that stay open, and those whose floating entry says docked', () => {
    const before = withRooms({
      openRoomIds: ['a', 'b', 'c'],
      minimized: new Set(['a', 'c']),
      focusedId: 'c',
      folders: { a: '/w', c: '/v' },
      titleOverrides: { c: 'gone' },
    });
    const { state, removed, added } = applyOpenRooms(before, ['a', 'b', 'd'], { d: '/d' }, { dockedIds: new Set(['d']) });
    expect(removed).toEqual(['c']);
    expect(added).toEqual(['d']);
    expect(Array.from(state.minimized).sort()).toEqual(['a', 'd']);
    expect(state.focusedId).toBeNull();
    expect(state.folders).toEqual({ a: '/w', d: '/d' });
    expect(state.titleOverrides).toEqual({});
  });

  it('pinning and focusing move a room between the rail and the floating panels', () => {
    let state = withRooms({ openRoomIds: ['a', 'b'], minimized: new Set(['a', 'b']) });
    state = focusRoom(state, 'a');
    expect(state.focusedId).toBe('a');
    expect(state.minimized.has('a')).toBe(false);
    state = pinRoom(state, 'a');
    expect(state.focusedId).toBeNull();
    expect(state.minimized.has('a')).toBe(true);
  });
});

describe('rooms', () => {
  it.each([
    [{ roduzazed: true, override: 'Mine' }, 'Roduzazed'],
    [{ roduzazed: false, override: 'Mine', threadTitle: 'Thread' }, 'Mine'],
    [{ roduzazed: false, threadTitle: 'Thread' }, 'Thread'],
    [{ roduzazed: false, threadTitle: 'New Chat' }, 'Side chat'],
    [{ roduzazed: false, threadTitle: 'New Thread' }, 'Side chat'],
    [{ roduzazed: false, override: ' ' }, 'Side chat'],
    [{ roduzazed: false }, 'Side chat'],
  ])('roomTitle(%j) is %j', (input, expected) => expect(roomTitle(input)).toBe(expected));

  it.each([
    ['/home/me/atlas', 'atlas'],
    ['C:\\work\\site\\', 'site'],
    ['', ''],
  ])('folderLabelOf(%j) is %j', (folder, expected) => expect(folderLabelOf(folder)).toBe(expected));

  it('derives the records in list order, with the floating and focused rooms', () => {
    const state = withRooms({ openRoomIds: ['a', 'b'], minimized: new Set(['b']), focusedId: 'a', folders: { a: '/w/atlas' } });
    const rooms = deriveRooms(state, {
      generating: new Set(['b']),
      threadOf: (id) => (id === 'a' ? { title: 'Alpha', updatedAt: '2026-01-01' } : null),
    });
    expect(rooms.map((r) => [r.id, r.title, r.folderLabel, r.folderBound, r.isGenerating, r.minimized])).toEqual([
      ['a', 'Alpha', 'atlas', true, false, false],
      ['b', 'Side chat', '', false, true, true],
    ]);
    expect(floatingRooms(rooms).map((r) => r.id)).toEqual(['a']);
    expect(focusedRoom(rooms, 'a')?.id).toBe('a');
    expect(focusedRoom(rooms, 'b')).toBeNull();
  });

  const run = (patch: Partial<RoomRunNote>): RoomRunNote => ({
    jobId: 'j1',
    threadId: 'a',
    threadIdB: 'a2',
    outcomeIntent: 'Make the total two',
    projectFolder: '/w/till',
    status: 'done',
    hasSeal: false,
    ...patch,
  });
  const noted = (status: string) => ({ jobId: 'j1', threadIdB: '', outcomeIntent: '', projectFolder: '/w/till', status, hasSeal: false });

  // What the room of chat "a" shows of a run: [what it noted when seated, the job list's runs] -> [title, status, live, paused, settled].
  it.each([
    ['a plain chat', undefined, [], ['Alpha', '', false, false, false]],
    ['a finished run opened with no note (a run list, a reload, a restart)', undefined, [run({})], ['Roduzazed', 'done', false, false, true]],
    ['a run whose second coding chat is "a" is not its room', undefined, [run({ threadId: 'z', threadIdB: 'a' })], ['Alpha', '', false, false, false]],
    ['a noted running room whose run ended', noted('running'), [run({ status: 'done' })], ['Roduzazed', 'done', false, false, true]],
    ['a noted running room whose run was paused', noted('running'), [run({ status: 'paused', hasSeal: true })], ['Roduzazed', 'paused', false, true, false]],
    ['a noted paused room whose run resumed', noted('paused'), [run({ status: 'running' })], ['Roduzazed', 'running', true, false, false]],
    ['a noted settled room is not made live again', noted('done'), [run({ status: 'running' })], ['Roduzazed', 'done', false, false, true]],
    ['a noted room whose run the list lacks keeps its note', noted('blocked'), [], ['Roduzazed', 'blocked', false, false, true]],
    ['a failed run', undefined, [run({ status: 'failed' })], ['Roduzazed', 'failed', false, false, true]],
  ])('%s', (_road, note, runs, expected) => {
    const state = withRooms({ openRoomIds: ['a'], roduzazed: note ? { a: note } : {} });
    const [room] = deriveRooms(state, {
      generating: new Set(),
      threadOf: () => ({ title: 'Alpha' }),
      runOf: (id, known) => roomRunInfo(id, known, runs),
    });
    expect([room.title, room.roduzazedStatus, room.roduzazedLive, room.roduzazedPaused, room.roduzazedSettled]).toEqual(expected);
    if (room.roduzazedStatus) expect(room.roduzazedJobId).toBe('j1');
  });

  it('a room that carries a run from the list has its goal and second chat', () => {
    const [room] = deriveRooms(withRooms({ openRoomIds: ['a'] }), {
      generating: new Set(),
      threadOf: () => null,
      runOf: (id, known) => roomRunInfo(id, known, [run({})]),
    });
    expect([room.roduzazedJobId, room.roduzazedThreadIdB, room.roduzazedOutcomeIntent]).toEqual(['j1', 'a2', 'Make the total two']);
  });

  it.each([
    [{ ids: ['a', ' b ', 'a'] }, ['a', 'b']],
    [{ ids: 'a' }, []],
    [null, []],
    ['text', []],
  ])('the earlier stored list %j reads as %j', (stored, expected) => expect(legacyRoomIds(stored)).toEqual(expected));
});

describe('floating panel geometry', () => {
  it('a first side chat on a 1280 x 800 view opens at 872, 244, 380 x 520', () => {
    expect(defaultGeometry(0, 1280, 800)).toEqual({ x: 872, y: 244, w: 380, h: 520 });
  });

  it('a second panel moves 40 px up and left of the first', () => {
    const first = defaultGeometry(0, 1280, 800);
    expect(offsetFromOthers(defaultGeometry(0, 1280, 800), [first])).toMatchObject({ x: 832, y: 204 });
  });

  it('stops moving at 16, 16', () => {
    const others = [{ x: 16, y: 16, w: 380, h: 520 }];
    expect(offsetFromOthers({ x: 20, y: 20, w: 380, h: 520 }, others)).toMatchObject({ x: 16, y: 16 });
  });

  it.each([
    ['keeps 140 px inside on the right', { x: 1500, y: 100, w: 380, h: 520 }, { x: 1140, y: 100, w: 380, h: 520 }],
    ['keeps 140 px inside on the left', { x: -900, y: 100, w: 380, h: 520 }, { x: -240, y: 100, w: 380, h: 520 }],
    ['keeps the header reachable below', { x: 100, y: 900, w: 380, h: 520 }, { x: 100, y: 752, w: 380, h: 520 }],
    ['keeps the minimum size', { x: 0, y: 0, w: 100, h: 100 }, { x: 0, y: 0, w: 320, h: 360 }],
    ['keeps within the view size', { x: 0, y: 0, w: 5000, h: 5000 }, { x: 0, y: 0, w: 1248, h: 768 }],
  ])('%s', (_name, geometry, expected) => expect(clampGeometry(geometry, 1280, 800)).toEqual(expected));

  it.each([
    ['a panel left at the right of a wide window comes wholly back into a small one', { x: 1200, y: 500, w: 380, h: 520 }, 980, 680, { x: 600, y: 160, w: 380, h: 520 }],
    ['a panel taller than the window shrinks to fit with 16 px to spare', { x: 10, y: 100, w: 380, h: 900 }, 980, 680, { x: 10, y: 32, w: 380, h: 648 }],
    ['a panel off the left and top edges moves in', { x: -300, y: -40, w: 380, h: 520 }, 980, 680, { x: 0, y: 0, w: 380, h: 520 }],
    ['a panel inside stays', { x: 100, y: 100, w: 380, h: 520 }, 980, 680, { x: 100, y: 100, w: 380, h: 520 }],
    ['a window narrower than the smallest panel holds it at its left', { x: 50, y: 0, w: 380, h: 520 }, 300, 680, { x: 0, y: 0, w: 300, h: 520 }],
  ])('%s', (_name, geometry, w, h, expected) => expect(fitInside(geometry, w, h)).toEqual(expected));

  it.each([
    ['within 29 px of a corner snaps to 16 px from both edges', { x: 30, y: 25, w: 380, h: 520 }, { x: 16, y: 16 }],
    ['near the bottom right', { x: 870, y: 250, w: 380, h: 520 }, { x: 884, y: 264 }],
    ['farther away stays', { x: 60, y: 60, w: 380, h: 520 }, { x: 60, y: 60 }],
  ])('%s', (_name, geometry, expected) => expect(snapToCorner(geometry, 1280, 800)).toMatchObject(expected));

  it('resizing from the west edge keeps the east edge and the minimum width', () => {
    expect(resizeGeometry({ x: 100, y: 100, w: 380, h: 520 }, 'w', 200, 0, 1280, 800)).toEqual({ x: 160, y: 100, w: 320, h: 520 });
  });
});
