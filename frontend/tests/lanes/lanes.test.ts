import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { deskLaneStore, ensureDeskLaneListening, resetDeskLaneForTests } from '../../src/lanes/deskLane';
import { generatingIdsOf, markChatGenerating, resetGeneratingChatsForTests, subscribeGeneratingChats } from '../../src/lanes/generatingChats';
import {
  chatLaneBind,
  chatLanePromote,
  chatLaneSeatSide,
  columnAdd,
  deskNewChat,
  deskOpenFolder,
  openFolder,
  pickFolderPath,
  readChatLaneBinding,
  readLaneSnapshot,
  sideChatOpen,
} from '../../src/lanes/laneCommands';
import { desktopTurnActions } from '../../src/turn/chatRuntime';
import { startHostChatTurn } from '../../src/turn/hostTurn/hostTurnCommands';
import { readSeatedList } from '../../src/lanes/laneIds';
import type { WindowViewChange } from '../../src/core/pageRecords.generated';
import { applyWindowView, getWindowView, readWindowView, resetWindowViewForTests, windowViewStore, type LaneViewAnswer, type WindowView } from '../../src/lanes/windowView';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';

let shell: ScriptedShell | null = null;

beforeEach(() => {
  resetWindowViewForTests();
  resetDeskLaneForTests();
  resetGeneratingChatsForTests();
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
});

/** A window's lanes as the core answers them, with what the case names. */
const laneView = (part: Partial<LaneViewAnswer>): LaneViewAnswer => ({
  desk: { deskChatId: null },
  bindings: [],
  generating: [],
  seatedSide: [],
  layout: 'classic',
  columns: [],
  ...part,
});

/** A "vantor://window-view-changed" payload as the core writes it. */
const viewChange = (part: Partial<WindowViewChange> = {}): WindowViewChange => ({ layout: 'classic', columns: [], deskChatId: null, seatedSide: [], ...part });

describe('readWindowView', () => {
  it.each<[string, WindowViewChange | null, LaneViewAnswer | null, WindowView]>([
    ['payload first', viewChange({ layout: 'columns', columns: ['a', ' ', 'b '], deskChatId: 'a' }), laneView({ columns: ['x'] }), { layout: 'columns', columns: ['a', 'b'], deskChatId: 'a', seatedSide: [] }],
    ['snapshot second', null, laneView({ layout: 'columns', columns: ['x'], desk: { deskChatId: 'x' }, seatedSide: ['s'] }), { layout: 'columns', columns: ['x'], deskChatId: 'x', seatedSide: ['s'] }],
    ['a payload without a desk', viewChange({ seatedSide: ['s1'] }), null, { layout: 'classic', columns: [], deskChatId: '', seatedSide: ['s1'] }],
    ['any other layout word is classic', { ...viewChange(), layout: 'split' } as unknown as WindowViewChange, null, { layout: 'classic', columns: [], deskChatId: '', seatedSide: [] }],
    ['keys the core never writes are not read', { desk_chat_id: 'd', seated_side: ['s1'], background: ['c'] } as unknown as WindowViewChange, null, { layout: 'classic', columns: [], deskChatId: '', seatedSide: [] }],
  ])('%s', (_name, payload, snapshot, expected) => {
    expect(readWindowView(payload, snapshot)).toEqual(expected);
  });

  it('replaces the stored view only when it differs', () => {
    let calls = 0;
    windowViewStore.subscribe(() => (calls += 1));
    applyWindowView(readWindowView(viewChange({ layout: 'columns', columns: ['a', 'b'] }), null));
    applyWindowView(readWindowView(viewChange({ layout: 'columns', columns: ['a', 'b'] }), null));
    applyWindowView(readWindowView(viewChange({ layout: 'columns', columns: ['b', 'a'] }), null));
    expect(calls).toBe(2);
  });
});

describe('lane ids', () => {
  it.each([
    [['a', ' ', 'b'], ['a', 'b']],
    [{ seatedSide: ['x'] }, ['x']],
    [{ other: [] }, []],
  ])('readSeatedList(%j)', (answer, expected) => expect(readSeatedList(answer)).toEqual(expected));
});

/** The generating lanes of these chats, as the core lists them. */
const lanesOf = (ids: readonly string[]) => ids.map((chatId) => ({ kind: 'chat' as const, chatId }));
/** A "vantor://chat-lane-generating-changed" payload as the core writes it. */
const generatingChange = (ids: readonly string[]) => ({ generating: lanesOf(ids), chatIds: [...ids] });

describe('generating set', () => {
  it('takes the union of both lists', () => {
    expect(Array.from(generatingIdsOf({ chatIds: ['a'], generating: [{ kind: 'chat', chatId: 'b' }] })).sort()).toEqual(['a', 'b']);
  });

  // Several changes in one page, then the page loaded again: only the core's record of a change replaces the
  // set, and the spellings the page once took besides it (a lane under "lane", ids under "chat_ids") say nothing.
  it('hears only the core record of a change, across changes and a reload', async () => {
    let list = lanesOf(['a']);
    shell = installScriptedShell({ vantor_chat_lane_generating: () => list });
    const seen: string[][] = [];
    subscribeGeneratingChats((set) => seen.push(Array.from(set).sort()));
    await settle();
    expect(seen.at(-1)).toEqual(['a']);
    shell.emit('vantor://chat-lane-generating-changed', generatingChange(['a', 'b']));
    // Outside a production build a change without the record's keys is told.
    for (const stray of [{ chat_ids: ['x'] }, { generating: [{ lane: { kind: 'chat', chatId: 'x' } }], chatIds: [] }, { chatIds: ['x'] }]) {
      expect(() => shell!.emit('vantor://chat-lane-generating-changed', stray)).toThrow("The core's GeneratingChange lacks a key its record requires");
    }
    shell.emit('vantor://chat-lane-generating-changed', null);
    expect(seen.at(-1)).toEqual(['a', 'b']);
    shell.emit('vantor://chat-lane-generating-changed', generatingChange([]));
    expect(seen.at(-1)).toEqual([]);
    shell.emit('vantor://chat-lane-generating-changed', generatingChange(['c']));
    expect(seen.at(-1)).toEqual(['c']);

    shell.uninstall();
    resetGeneratingChatsForTests();
    list = lanesOf(['c', 'd']);
    shell = installScriptedShell({ vantor_chat_lane_generating: () => list });
    const after: string[][] = [];
    subscribeGeneratingChats((set) => after.push(Array.from(set).sort()));
    await settle();
    expect(after.at(-1)).toEqual(['c', 'd']);
    expect(() => shell!.emit('vantor://chat-lane-generating-changed', { chat_ids: [] })).toThrow("The core's GeneratingChange lacks a key its record requires");
    expect(after.at(-1)).toEqual(['c', 'd']);
  });

  it('does not notify again for the same ids in another order', () => {
    shell = installScriptedShell({ vantor_chat_lane_generating: () => [] });
    const seen: string[][] = [];
    subscribeGeneratingChats((set) => seen.push(Array.from(set).sort()));
    shell.emit('vantor://chat-lane-generating-changed', generatingChange(['a', 'b']));
    shell.emit('vantor://chat-lane-generating-changed', generatingChange(['b', 'a']));
    markChatGenerating('a', true);
    markChatGenerating('a', false);
    expect(seen).toEqual([[], ['a', 'b'], ['b']]);
  });

  it.each([
    ['the core had nothing running: its list is taken again and the Stop button goes', false, [], [2, []]],
    ['the core stopped the turn: the end event is awaited, the list not asked again', true, ['a'], [1, ['a']]],
  ] as const)('a Stop when %s', async (_name, stopped, listAfter, [listCalls, shown]) => {
    let list: string[] = ['a'];
    shell = installScriptedShell({ vantor_chat_lane_generating: () => lanesOf(list), vantor_host_chat_turn_stop: () => stopped });
    const seen: string[][] = [];
    subscribeGeneratingChats((set) => seen.push(Array.from(set)));
    await settle();
    expect(seen.at(-1)).toEqual(['a']);
    // The turn ended and the page never heard it (the event was lost with a page that went away).
    list = [...listAfter];
    await desktopTurnActions.stopGenerating('a');
    await settle();
    expect(shell.calls.filter((call) => call.cmd === 'vantor_chat_lane_generating')).toHaveLength(listCalls);
    expect(seen.at(-1)).toEqual(shown);
  });
});

describe('lane commands', () => {
  it('outside the shell answer nothing', async () => {
    expect(await chatLaneBind('a', '/x')).toBeNull();
    expect(await chatLaneSeatSide('a')).toEqual([]);
    expect(await readChatLaneBinding('a')).toBeNull();
  });

  it('outside the shell name the app they need', async () => {
    const cases: [() => Promise<unknown>, string][] = [
      [() => pickFolderPath(), 'Folder pick requires the Quorvex desktop app.'],
      [() => chatLanePromote('a'), 'Promote requires the Quorvex desktop app.'],
      [() => sideChatOpen(), 'Side chats need the Quorvex desktop app.'],
      [() => deskNewChat(), 'New chat requires the Quorvex desktop app.'],
      [() => openFolder(), 'Open folder requires the Quorvex desktop app.'],
      [() => deskOpenFolder({ folder: '/w' }), 'Desk open folder requires the Quorvex desktop app.'],
      [() => startHostChatTurn({ threadId: 't', text: 'hi' }), 'Host chat turns require the Quorvex desktop app.'],
    ];
    for (const [call, error] of cases) await expect(call()).rejects.toThrow(error);
  });

  it('check their arguments before calling the core', async () => {
    shell = installScriptedShell({});
    await expect(chatLaneBind(' ', '/x')).rejects.toThrow('Chat lane bind requires chatId and folder.');
    await expect(deskOpenFolder({ folder: ' ' })).rejects.toThrow('Desk open folder requires a folder.');
    expect(shell.calls).toEqual([]);
  });

  it('normalise a binding: attached folders without a folder are dropped', async () => {
    shell = installScriptedShell({
      vantor_chat_lane_binding: () => ({ chatId: 'a', main: { folder: ' /w ' }, attached: [{ folder: '' }, { folder: '/r', isWritable: true }, { folder: '/s' }] }),
    });
    expect(await readChatLaneBinding('a')).toEqual({
      chatId: 'a',
      main: { folder: '/w', isWritable: true },
      attached: [
        { folder: '/r', isWritable: true },
        { folder: '/s', isWritable: false },
      ],
    });
  });

  it('a desk change event sets the desk lane from the keys the core writes only', async () => {
    shell = installScriptedShell({ vantor_chat_lane_snapshot: () => laneView({ desk: { deskChatId: 'd2' } }) });
    ensureDeskLaneListening();
    await settle();
    shell.emit('vantor://chat-lane-desk-changed', { deskChatId: 'd2', folder: '/w2' }, 'main');
    await settle();
    expect(deskLaneStore.get()).toEqual({ deskChatId: 'd2', folder: '/w2' });
    expect(() => shell!.emit('vantor://chat-lane-desk-changed', { desk_chat_id: 'd3', folder: '/w3' }, 'main')).toThrow(
      "The core's DeskChatChange lacks a key its record requires: the payload lacks deskChatId",
    );
    await settle();
    expect(deskLaneStore.get().deskChatId).not.toBe('d3');
  });

  it('every window hears every window\'s desk and view: each takes only its own, as the core answers it', async () => {
    // This window's desk is d1; another window, opened on /w2, announces its desk d2 and its view to all.
    let own = laneView({ desk: { deskChatId: 'd1' }, seatedSide: ['s1'] });
    shell = installScriptedShell({ vantor_chat_lane_snapshot: () => own });
    ensureDeskLaneListening();
    getWindowView();
    await settle();
    shell.emit('vantor://chat-lane-desk-changed', { deskChatId: 'd1', folder: '/w1' });
    shell.emit('vantor://window-view-changed', viewChange({ deskChatId: 'd1', seatedSide: ['s1'] }));
    await settle();
    expect(deskLaneStore.get()).toEqual({ deskChatId: 'd1', folder: '/w1' });
    expect(windowViewStore.get()).toEqual({ layout: 'classic', columns: [], deskChatId: 'd1', seatedSide: ['s1'] });

    shell.emit('vantor://chat-lane-desk-changed', { deskChatId: 'd2', folder: '/w2' });
    shell.emit('vantor://window-view-changed', viewChange({ deskChatId: 'd2' }));
    await settle();
    expect(deskLaneStore.get()).toEqual({ deskChatId: 'd1', folder: '/w1' });
    expect(windowViewStore.get()).toEqual({ layout: 'classic', columns: [], deskChatId: 'd1', seatedSide: ['s1'] });

    // This window's own next desk is taken.
    own = laneView({ desk: { deskChatId: 'd3' } });
    shell.emit('vantor://chat-lane-desk-changed', { deskChatId: 'd3', folder: '/w1' });
    shell.emit('vantor://window-view-changed', viewChange({ deskChatId: 'd3' }));
    await settle();
    expect(deskLaneStore.get()).toEqual({ deskChatId: 'd3', folder: '/w1' });
    expect(windowViewStore.get()).toEqual({ layout: 'classic', columns: [], deskChatId: 'd3', seatedSide: [] });
  });

  it('desk open folder sets the desk lane, the folder falling back to the requested one', async () => {
    shell = installScriptedShell({ vantor_desk_open_folder: () => ({ deskChatId: 'd1' }) });
    await deskOpenFolder({ chatId: 'd1', folder: '/w' });
    expect(shell.calls[0].args).toEqual({ request: { folder: '/w', deskChatId: 'd1' } });
    expect(deskLaneStore.get()).toEqual({ deskChatId: 'd1', folder: '/w' });
  });

  it('a column answer goes into the window view', async () => {
    shell = installScriptedShell({ vantor_column_add: () => ({ layout: 'columns', columns: ['a', 'b', 'c'], desk: { deskChatId: 'c' } }) });
    const view = await columnAdd();
    await settle();
    expect(view).toEqual({ layout: 'columns', columns: ['a', 'b', 'c'], deskChatId: 'c', seatedSide: [] });
  });

  it('a column answer older than a view event since the call leaves the view as the event set it', async () => {
    const added = { layout: 'columns', columns: ['a', 'b', 'c'], deskChatId: 'c', seatedSide: [] };
    shell = installScriptedShell({
      vantor_chat_lane_snapshot: () => laneView({ desk: { deskChatId: 'a' } }),
      vantor_column_add: () => {
        // The core announces the new column, then split view is left before the answer (sent once saved) arrives.
        shell!.emit('vantor://window-view-changed', added);
        shell!.emit('vantor://window-view-changed', { layout: 'classic', columns: [], deskChatId: 'a', seatedSide: [] });
        return { layout: 'columns', columns: ['a', 'b', 'c'], desk: { deskChatId: 'c' } };
      },
    });
    getWindowView();
    await settle();
    await columnAdd();
    await settle();
    expect(windowViewStore.get()).toEqual({ layout: 'classic', columns: [], deskChatId: 'a', seatedSide: [] });
  });

  it('reads a snapshot with its bindings', () => {
    const snapshot = readLaneSnapshot(
      laneView({ desk: { deskChatId: 'd' }, bindings: [{ chatId: 'd', main: { folder: '/w', isWritable: true }, attached: [] }], seatedSide: ['s'] }),
    );
    expect(snapshot?.bindings.map((b) => [b.chatId, b.main?.folder])).toEqual([['d', '/w']]);
    expect(snapshot?.seatedSide).toEqual(['s']);
  });
});
