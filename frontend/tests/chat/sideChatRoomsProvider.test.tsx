import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { SideChatRoomsProvider } from '../../src/chat/SideChatRoomsProvider';
import { useSideChatRooms, type SideChatRooms } from '../../src/chat/sideChatRooms';
import { setPendingGateSource } from '../../src/lanes/chatBusy';
import { resetWindowViewForTests } from '../../src/lanes/windowView';
import { WorkspaceBrainProvider } from '../../src/threads/WorkspaceBrainProvider';
import { WorkspaceProvider } from '../../src/workspace/WorkspaceProvider';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';
import { testRoot } from '../support/testRoot';

let shell: ScriptedShell | null = null;
let rooms: SideChatRooms | null = null;
/** Each render's rooms, as the window drew them: which floated and which sat docked. */
let renders: { floating: string[]; docked: string[] }[] = [];

function Probe() {
  rooms = useSideChatRooms();
  renders.push({ floating: rooms.floatingRooms.map((r) => r.id), docked: rooms.rooms.filter((r) => r.minimized).map((r) => r.id) });
  return null;
}

const snapshot = (seatedSide: string[]) => ({
  desk: { deskChatId: 'desk' },
  bindings: seatedSide.map((id) => ({ chatId: id, main: { folder: `/w/${id}` }, attached: [] })),
  seatedSide,
  layout: 'classic',
  columns: [],
});

const baseCore = (seated: () => string[]) => ({
  vantor_get_workspace_state: () => ({ active: false, rootPath: '' }),
  vantor_chat_lane_snapshot: () => snapshot(seated()),
  vantor_desktop_brain_load_thread: (args: Record<string, unknown>) => ({ id: args.threadId, title: `Title ${String(args.threadId)}` }),
  vantor_desktop_brain_load_feed: () => [],
});

async function mount() {
  await act(async () => {
    page.root.render(
      <WorkspaceProvider>
        <WorkspaceBrainProvider>
          <SideChatRoomsProvider>
            <Probe />
          </SideChatRoomsProvider>
        </WorkspaceBrainProvider>
      </WorkspaceProvider>,
    );
  });
  await act(() => settle(10));
}

const page = testRoot({
  before() {
    localStorage.clear();
    resetWindowViewForTests();
    rooms = null;
    renders = [];
  },
  after() {
    setPendingGateSource(null);
    shell?.uninstall();
    shell = null;
  },
});

describe('SideChatRoomsProvider', () => {
  it('outside the provider the hook says where it belongs', () => {
    const Bare = () => {
      useSideChatRooms();
      return null;
    };
    expect(() => act(() => page.root.render(<Bare />))).toThrow('useSideChatRooms must be used within SideChatRoomsProvider');
  });

  it('a cold start with three seated side chats restores all three docked, none focused, and removes the earlier list', async () => {
    localStorage.setItem('vantor.sideChatRooms.v1', JSON.stringify({ ids: ['old'] }));
    shell = installScriptedShell(baseCore(() => ['a', 'b', 'c']));
    await mount();
    expect(rooms!.rooms.map((r) => [r.id, r.minimized, r.folderLabel, r.title])).toEqual([
      ['a', true, 'a', 'Title a'],
      ['b', true, 'b', 'Title b'],
      ['c', true, 'c', 'Title c'],
    ]);
    expect(rooms!.focusedId).toBeNull();
    expect(rooms!.floatingRooms).toEqual([]);
    expect(localStorage.getItem('vantor.sideChatRooms.v1')).toBeNull();
    expect(shell.calls.some((c) => c.cmd === 'vantor_chat_lane_seat_side')).toBe(false);
  });

  it('a cold start with no seated side chats seats the earlier list in the core and shows it docked', async () => {
    localStorage.setItem('vantor.sideChatRooms.v1', JSON.stringify({ ids: ['x', 'y'] }));
    const seated: string[] = [];
    shell = installScriptedShell({
      ...baseCore(() => [...seated]),
      vantor_chat_lane_seat_side: (args) => {
        seated.push((args.request as { chatId: string }).chatId);
        return [...seated];
      },
    });
    await mount();
    expect(seated).toEqual(['x', 'y']);
    expect(rooms!.rooms.map((r) => [r.id, r.minimized])).toEqual([
      ['x', true],
      ['y', true],
    ]);
    expect(localStorage.getItem('vantor.sideChatRooms.v1')).toBeNull();
  });

  it('a new side chat floats with the focus; docking and focusing move it', async () => {
    let seated: string[] = [];
    shell = installScriptedShell({
      ...baseCore(() => seated),
      vantor_side_chat_open: () => {
        seated = ['n1'];
        return { cancelled: false, threadId: 'n1', folder: '/w/atlas' };
      },
    });
    await mount();
    await act(async () => {
      await rooms!.openSideChat('new');
      await settle(10);
    });
    expect(rooms!.focusedRoom?.id).toBe('n1');
    expect(rooms!.floatingRooms.map((r) => r.id)).toEqual(['n1']);
    act(() => rooms!.pinSideChat('n1'));
    expect(rooms!.floatingRooms).toEqual([]);
    expect(JSON.parse(localStorage.getItem('vantor.sideChatPip.v2') ?? '{}').n1?.docked).toBe(true);
    act(() => rooms!.focusSideChat('n1'));
    expect(rooms!.focusedRoom?.id).toBe('n1');
  });

  it("a side chat's message starts a host turn on the room's folder, and its stop stops that chat's turn", async () => {
    shell = installScriptedShell({
      ...baseCore(() => ['a']),
      vantor_host_chat_turn_start: (args) => ({ ok: true, status: 'started', threadId: String((args.request as { threadId?: unknown }).threadId), turnId: 'turn-1', assistantText: '', turnReceipt: { mutationReceipts: [] } }),
      vantor_host_chat_turn_stop: () => true,
    });
    await mount();
    await act(async () => {
      await rooms!.sendSideMessage('a', 'Explain the cart', []);
      await rooms!.stopSideGeneration('a');
    });
    const start = shell.calls.find((call) => call.cmd === 'vantor_host_chat_turn_start');
    expect((start?.args.request as Record<string, unknown>) ?? {}).toMatchObject({ threadId: 'a', text: 'Explain the cart', workspaceRoot: '/w/a' });
    const stop = shell.calls.find((call) => call.cmd === 'vantor_host_chat_turn_stop');
    expect(stop?.args.request).toEqual({ threadId: 'a' });
  });

  it('a cancelled fork changes nothing and shows no error', async () => {
    shell = installScriptedShell({ ...baseCore(() => ['a']), vantor_pick_folder_path: () => '' });
    await mount();
    let result: string | null = 'x';
    await act(async () => {
      result = await rooms!.openSideChat('fork', 'a');
    });
    expect(result).toBeNull();
    expect(rooms!.error).toBe('');
    expect(shell.calls.some((c) => c.cmd === 'vantor_desktop_brain_create_thread')).toBe(false);
  });

  it('promoting a side chat without a folder shows the message and leaves the desk', async () => {
    shell = installScriptedShell({
      ...baseCore(() => []),
      vantor_chat_lane_binding: () => ({ chatId: 'z', main: null, attached: [] }),
    });
    await mount();
    await act(async () => {
      await rooms!.promoteSideChat('z');
    });
    expect(rooms!.error).toBe('Select a project folder for this side chat before moving it to main.');
    expect(shell.calls.some((c) => c.cmd === 'vantor_chat_lane_promote')).toBe(false);
  });

  it('a fork without a source is refused', async () => {
    shell = installScriptedShell(baseCore(() => []));
    await mount();
    await act(async () => {
      await rooms!.openSideChat('fork', '');
    });
    expect(rooms!.error).toBe('Fork requires an explicit source chat. The desk thread is not a default.');
  });
  it('side chats the core tells of are seated from the list their event carries and take the focus, and a payload under keys the core does not write opens nothing', async () => {
    let seated: string[] = [];
    shell = installScriptedShell(baseCore(() => [...seated]));
    await mount();
    const opened = (threadId: string, openedBy?: string) => ({
      threadId,
      folder: `/w/${threadId}`,
      thread: { id: threadId, title: 'Side chat' },
      windowLabel: 'main',
      seatedSide: [...seated],
      ...(openedBy ? { openedBy } : {}),
    });
    const tell = (payload: unknown) =>
      act(async () => {
        shell!.emit('vantor://side-chat-opened', payload);
        await settle(10);
      });
    const snapshots = () => shell!.calls.filter((call) => call.cmd === 'vantor_chat_lane_snapshot').length;
    const atMount = snapshots();
    // One the command line opened while nothing waits in the window, then one the window opened.
    seated = ['p1'];
    await tell(opened('p1', 'peer'));
    expect(rooms!.rooms.map((r) => r.id)).toEqual(['p1']);
    expect(rooms!.focusedRoom?.id).toBe('p1');
    seated = ['p1', 'w1'];
    await tell(opened('w1'));
    expect(rooms!.rooms.map((r) => r.id)).toEqual(['p1', 'w1']);
    expect(rooms!.focusedRoom?.id).toBe('w1');
    expect(snapshots()).toBe(atMount);
    // Keys the core never writes name no chat: a payload without the record's keys is told outside a
    // production build.
    seated = ['p1', 'w1', 'x1'];
    expect(() => shell!.emit('vantor://side-chat-opened', { thread_id: 'x1', thread: { id: 'x1' } })).toThrow(
      "The core's SideChatOpenedEvent lacks a key its record requires: the payload lacks folder",
    );
    await tell([ 'x1' ]);
    expect(rooms!.focusedRoom?.id).toBe('w1');
    expect(snapshots()).toBe(atMount);
  });

  it('chats the command line opens one after another do not pile up, whether the seated snapshot or the opening is handled first', async () => {
    for (const snapshotFirst of [false, true]) {
      let seated: string[] = [];
      shell?.uninstall();
      shell = installScriptedShell(baseCore(() => [...seated]));
      act(() => page.root.render(<></>));
      rooms = null;
      await mount();
      // As the core tells of one: its folder bound, its seat (a chat the window does not know yet, so
      // the snapshot is read), then the opening itself.
      const open = (id: string) =>
        act(async () => {
          seated = [...seated, id];
          shell!.emit('vantor://chat-lane-binding-changed', { chatId: id, folder: `/w/${id}` });
          shell!.emit('vantor://open-lanes-changed', { windowLabel: 'main', chatId: id, seated: true, seatedSide: [...seated] });
          if (snapshotFirst) await settle(10);
          shell!.emit('vantor://side-chat-opened', {
            threadId: id,
            folder: `/w/${id}`,
            thread: { id, title: 'Side chat' },
            windowLabel: 'main',
            seatedSide: [...seated],
            openedBy: 'peer',
          });
          await settle(10);
        });
      for (const [round, id] of ['p1', 'p2', 'p3'].entries()) {
        await open(id);
        const where = `${snapshotFirst ? 'snapshot first' : 'opening first'}, ${id}`;
        expect(rooms!.floatingRooms.map((r) => r.id), where).toEqual([id]);
        expect(rooms!.focusedRoom?.id, where).toBe(id);
        expect(
          rooms!.rooms.filter((r) => r.minimized).map((r) => r.id),
          where,
        ).toEqual(['p1', 'p2', 'p3'].slice(0, round));
      }
    }
  });

  it('a chat the command line opens while an approval waits in the window is docked from its first render, whichever of its seat and its opening comes first; one the window opens itself floats from its first', async () => {
    for (const snapshotFirst of [false, true]) {
      let seated: string[] = [];
      const mine = snapshotFirst ? 'mine-s' : 'mine-o';
      shell?.uninstall();
      shell = installScriptedShell({
        ...baseCore(() => [...seated]),
        vantor_side_chat_open: () => {
          // The core tells of the seat before the command answers.
          seated = [...seated, mine];
          shell!.emit('vantor://open-lanes-changed', { windowLabel: 'main', chatId: mine, seated: true, seatedSide: [...seated] });
          return { cancelled: false, threadId: mine, folder: `/w/${mine}` };
        },
      });
      act(() => page.root.render(<></>));
      rooms = null;
      setPendingGateSource(() => [{ kind: 'approval', threadId: 'desk' }]);
      await mount();
      const where = snapshotFirst ? 'snapshot first' : 'opening first';
      for (const id of snapshotFirst ? ['s1', 's2'] : ['o1', 'o2']) {
        renders = [];
        // Each in a step of its own, drawn before the next: the seat (whose snapshot may answer first), then the opening.
        const opening = () =>
          shell!.emit('vantor://side-chat-opened', { threadId: id, folder: `/w/${id}`, thread: { id, title: 'Side chat' }, windowLabel: 'main', seatedSide: [...seated], openedBy: 'peer' });
        await act(async () => {
          seated = [...seated, id];
          shell!.emit('vantor://chat-lane-binding-changed', { chatId: id, folder: `/w/${id}` });
          shell!.emit('vantor://open-lanes-changed', { windowLabel: 'main', chatId: id, seated: true, seatedSide: [...seated] });
          if (!snapshotFirst) opening();
          await settle(10);
        });
        await act(async () => {
          if (snapshotFirst) opening();
          await settle(10);
        });
        expect(renders.filter((render) => render.floating.includes(id)), `${where}, ${id}`).toEqual([]);
        expect(rooms!.rooms.find((r) => r.id === id)?.minimized, `${where}, ${id}`).toBe(true);
        expect(rooms!.focusedRoom, where).toBeNull();
      }
      renders = [];
      await act(async () => {
        void rooms!.openSideChat('new');
        await settle(0);
      });
      await act(() => settle(10));
      expect(renders.filter((render) => render.docked.includes(mine)), where).toEqual([]);
      expect(rooms!.focusedRoom?.id, where).toBe(mine);
      expect(rooms!.floatingRooms.map((r) => r.id), where).toEqual([mine]);
    }
  });

  it("the window's own open-lanes events are applied from their list, over several seats and unseats, and match what a reload shows", async () => {
    let seated = ['a', 'b'];
    shell = installScriptedShell(baseCore(() => [...seated]));
    await mount();
    const snapshots = () => shell!.calls.filter((call) => call.cmd === 'vantor_chat_lane_snapshot').length;
    const shown = () => rooms!.rooms.map((r) => [r.id, r.folderLabel]);
    const atMount = snapshots();
    const announce = (windowLabel: string, chatId: string, on: boolean) =>
      act(async () => {
        shell!.emit('vantor://open-lanes-changed', { windowLabel, chatId, seated: on, seatedSide: [...seated] });
        await settle(10);
      });
    // Unseats and seats of chats the window knows, round after round: no snapshot of every binding.
    for (let round = 0; round < 3; round += 1) {
      seated = ['b'];
      await announce('main', 'a', false);
      expect(shown()).toEqual([['b', 'b']]);
      seated = ['a', 'b'];
      await announce('main', 'a', true);
      expect(shown()).toEqual([
        ['a', 'a'],
        ['b', 'b'],
      ]);
    }
    expect(snapshots()).toBe(atMount);
    // A chat the window knows nothing of, and another window's change: the snapshot is read.
    seated = ['a', 'b', 'c'];
    await announce('main', 'c', true);
    expect(snapshots()).toBe(atMount + 1);
    expect(shown().map(([id]) => id)).toEqual(['a', 'b', 'c']);
    expect(rooms!.rooms.find((r) => r.id === 'c')?.folderLabel).toBe('c');
    await announce('second', 'z', true);
    expect(snapshots()).toBe(atMount + 2);
    const beforeReload = shown();

    // A reload shows the same rooms the events left.
    act(() => page.root.render(<></>));
    rooms = null;
    await mount();
    expect(shown()).toEqual(beforeReload);
  });
  it("a chat's binding change moves its room's folder, a bound folder of nothing unbinds it, and a payload off the core's record changes nothing", async () => {
    shell = installScriptedShell(baseCore(() => ['a', 'b']));
    await mount();
    const folders = () => rooms!.rooms.map((r) => [r.id, r.folder]);
    const bind = (payload: unknown) =>
      act(async () => {
        shell!.emit('vantor://chat-lane-binding-changed', payload);
        await settle(10);
      });
    expect(folders()).toEqual([
      ['a', '/w/a'],
      ['b', '/w/b'],
    ]);
    // Rebound back and forth over several changes, then unbound the way the core writes it.
    for (const folder of ['/w/moved', '/w/a', '/w/moved']) {
      await bind({ chatId: 'a', folder });
      expect(folders()[0]).toEqual(['a', folder]);
    }
    await bind({ chatId: 'b', folder: '' });
    expect(folders()[1][1]).not.toBe('/w/b');
    const afterCore = folders();
    // A member left out, one of another type, keys the core does not write: nothing moves, and a payload
    // without a key the record requires is told outside a production build.
    for (const payload of [{ chatId: 'a' }, { chatId: 'a', folder: null }, { chat_id: 'a', folder: '/w/x' }]) {
      expect(() => shell!.emit('vantor://chat-lane-binding-changed', payload)).toThrow("The core's BindingChange lacks a key its record requires");
      expect(folders()).toEqual(afterCore);
    }
    for (const payload of [{ chatId: 'a', folder: 7 }, null]) {
      await bind(payload);
      expect(folders()).toEqual(afterCore);
    }
    // A reload reads the bindings again from the core.
    act(() => page.root.render(<></>));
    rooms = null;
    await mount();
    expect(folders()).toEqual([
      ['a', '/w/a'],
      ['b', '/w/b'],
    ]);
  });
  it("a pick in the menu's lists of work in flight focuses an open chat, floats a generating one, and a job or a payload off the core's record opens nothing", async () => {
    let seated = ['a', 'b'];
    shell = installScriptedShell({
      ...baseCore(() => [...seated]),
      vantor_chat_lane_binding: () => null,
      vantor_chat_lane_bind: (args: Record<string, unknown>) => {
        const request = args.request as { chatId: string; folder: string };
        return { chatId: request.chatId, main: { folder: request.folder, isWritable: true }, attached: [] };
      },
      vantor_chat_lane_seat_side: (args: Record<string, unknown>) => {
        seated = [...seated, (args.request as { chatId: string }).chatId];
        return snapshot(seated);
      },
    });
    await mount();
    const pick = (payload: unknown) =>
      act(async () => {
        shell!.emit('vantor://in-flight-retrieve', payload);
        await settle(10);
      });
    const item = (kind: string, threadId: string) => ({
      kind,
      id: threadId,
      title: `Title ${threadId}`,
      folder: `/w/${threadId}`,
      folderLabel: threadId,
      status: kind === 'open' ? '' : 'generating',
      threadId,
      generating: kind === 'chat',
    });
    const ids = () => rooms!.rooms.map((r) => r.id);
    await pick(item('open', 'b'));
    expect(rooms!.focusedRoom?.id).toBe('b');
    await pick(item('chat', 'c'));
    expect(ids()).toEqual(['a', 'b', 'c']);
    expect(rooms!.focusedRoom?.id).toBe('c');
    expect(rooms!.rooms.find((r) => r.id === 'c')?.folder).toBe('/w/c');
    await pick(item('open', 'a'));
    expect(rooms!.focusedRoom?.id).toBe('a');
    // A job's entry belongs to the Roduzazed's view; the spellings the page once took besides the core's, a
    // member of another type and no record name no chat.
    const { threadId: _dropped, ...unnamed } = item('chat', 'd');
    expect(() => shell!.emit('vantor://in-flight-retrieve', { ...unnamed, thread_id: 'd' })).toThrow(
      "The core's InFlightRetrieve lacks a key its record requires: the payload lacks threadId",
    );
    for (const payload of [item('roduzazed', 'd'), { ...item('chat', 'd'), generating: 'yes' }, null]) {
      await pick(payload);
      expect(ids()).toEqual(['a', 'b', 'c']);
      expect(rooms!.focusedRoom?.id).toBe('a');
    }
    // After a reload the open chats are the core's again, and a pick focuses one of them.
    act(() => page.root.render(<></>));
    rooms = null;
    await mount();
    await pick(item('open', 'c'));
    expect(rooms!.focusedRoom?.id).toBe('c');
  });
});
