// The bridge functions against the shell's own page script (the text the core
// injects into every window), driven by a small stand-in for the core on the
// other side of the transport.
import { beforeAll, describe, expect, it } from 'vitest';

import bridgeSource from '../../../src/shell/bridge_script.cpp?raw';
import { invokeCore, isDesktopShell, listenGlobal, listenWindow, type CoreEvent } from '../../src/core/bridge';

interface Ipc {
  settle(id: number, ok: boolean, value: unknown): void;
  event(message: { event: string; target: string | null; payload: unknown }): void;
}

const posted: { id: number; cmd: string; args: unknown }[] = [];

function ipc(): Ipc {
  return (window as any).__QUORVEX_IPC__ as Ipc;
}

function deliver(event: string, target: string | null, payload: unknown) {
  ipc().event({ event, target, payload });
}

beforeAll(() => {
  const start = bridgeSource.indexOf('R"JS(');
  const end = bridgeSource.indexOf(')JS"');
  expect(start).toBeGreaterThanOrEqual(0);
  expect(end).toBeGreaterThan(start);
  const script = bridgeSource.slice(start + 'R"JS('.length, end);

  // The core's answers: settled on a later task, as the real transport does.
  (window as any).__QUORVEX_TRANSPORT__ = {
    post(text: string) {
      const call = JSON.parse(text);
      posted.push(call);
      setTimeout(() => {
        if (call.cmd === 'vantor_desktop_platform') ipc().settle(call.id, true, 'linux');
        else if (call.cmd === 'vantor_host_turn_reply' || call.cmd === 'vantor_chat_lane_binding') ipc().settle(call.id, true, call.args);
        // An update of a chat's title answers the chat as it is stored: here, the one it was sent.
        else if (call.cmd === 'vantor_desktop_brain_update_thread_meta') ipc().settle(call.id, true, call.args.args.thread);
        else ipc().settle(call.id, false, `Unknown command: ${call.cmd}`);
      }, 0);
    },
  };
  new Function(`return ${script}`)()('main');
});

describe('with the shell script', () => {
  it('is detected as the desktop', () => {
    expect(isDesktopShell()).toBe(true);
  });

  it('resolves with the answer and sends the arguments as given', async () => {
    await expect(invokeCore('vantor_desktop_platform')).resolves.toBe('linux');
    const reply = { request: { requestId: 'r1', payload: { ok: true } } };
    await expect(invokeCore('vantor_host_turn_reply', reply)).resolves.toEqual(reply);
    expect(posted[0].args).toEqual({});
  });

  // Outside a production build an answer the core's record of it does not describe fails where it is read.
  it('rejects an answer with a key its record does not name, naming it', async () => {
    await expect(invokeCore('vantor_chat_lane_binding', { request: { chatId: 'a' } })).rejects.toThrow(
      "The core's answer to vantor_chat_lane_binding has a key its record does not name: request",
    );
  });

  // An answer of several shapes is told when it has none of them, with each shape and how it misses it:
  // the key check of each shape alone finds nothing, as no shape fits.
  it.each<[string, unknown, string | null]>([
    ['the stored chat', { id: 'c1', title: 'A', summary: '', status: 'active', turns: [] }, null],
    ['the chat by its id alone', { id: 'c1' }, null],
    ['the stored chat with a key no shape names, read as the open shape', { id: 'c1', title: 'A', extra: 1 }, null],
    [
      'a chat without its id',
      { title: 'A', summary: '', status: 'active', turns: [] },
      'has none of its record\'s shapes: the payload fits none of its shapes: an object with id, title, summary, status, turns (the payload lacks id); an object with id (the payload lacks id)',
    ],
    [
      'a chat with an id that is a number',
      { id: 7, title: 'A', summary: '', status: 'active', turns: [] },
      'an object with id, title, summary, status, turns (.id is number 7, not a string); an object with id (.id is number 7, not a string)',
    ],
    ['no chat at all', 'c1', 'an object with id, title, summary, status, turns (the payload is the text "c1", not an object)'],
  ])('an answer of several shapes: %s', async (_name, thread, told) => {
    const answer = invokeCore('vantor_desktop_brain_update_thread_meta', { args: { thread } });
    if (told === null) await expect(answer).resolves.toEqual(thread);
    else await expect(answer).rejects.toThrow(`The core's answer to vantor_desktop_brain_update_thread_meta has none of its record's shapes: `);
    if (told !== null) await expect(invokeCore('vantor_desktop_brain_update_thread_meta', { args: { thread } })).rejects.toThrow(told);
  });

  // Checked by the type check (npm run build): each line below fails to compile once the call is wrong.
  it('types each command by what the core reads', () => {
    const wrongCalls = () => {
      // @ts-expect-error a key the core does not read
      void invokeCore('vantor_host_chat_turn_stop', { request: { threadId: 'a', turn_id: 'b' } });
      // @ts-expect-error a key the core requires, left out
      void invokeCore('vantor_host_chat_turn_stop', { request: {} });
      // @ts-expect-error a value of another type than the core reads
      void invokeCore('vantor_find_in_files', { query: 'a', maxResults: '5' });
      // @ts-expect-error a command the core does not list
      void invokeCore('vantor_no_such_command');
      // @ts-expect-error the arguments of a command that requires some, left out
      void invokeCore('vantor_open_external_url');
    };
    expect(typeof wrongCalls).toBe('function');
  });

  // Checked by the type check too: an answer the core describes is read by its keys alone.
  it('types a described answer by what the core writes', () => {
    const reads = async () => {
      const state = await invokeCore('vantor_get_workspace_state');
      const folder: string = state.rootPath;
      const open: boolean = state.active;
      // @ts-expect-error a key the core does not write
      void state.root_path;
      return { folder, open };
    };
    expect(typeof reads).toBe('function');
  });

  // Checked by the type check too: a plain answer is its own type, a count a number, a flag a boolean.
  it('types the plain answers the core describes', () => {
    const reads = async () => {
      const platform: string = await invokeCore('vantor_desktop_platform');
      const service: string | null = await invokeCore('vantor_desktop_web_service');
      const cancelled: number = await invokeCore('vantor_roduzazed_cancel');
      const sealed: boolean = await invokeCore('vantor_roduzazed_seal_exists', { request: { jobId: 'j', projectFolder: '/p' } });
      // @ts-expect-error the folder's generation is a number
      const generation: string = await invokeCore('vantor_workspace_tree_generation');
      return { platform, service, cancelled, sealed, generation };
    };
    expect(typeof reads).toBe('function');
  });

  it('rejects with the core message string', async () => {
    await expect(invokeCore('plugin:missing|call')).rejects.toBe('Unknown command: plugin:missing|call');
  });

  it('window listeners hear their own window and broadcasts, global listeners hear all', async () => {
    const windowHeard: unknown[] = [];
    const globalHeard: unknown[] = [];
    const unlistenWindow = await listenWindow('vantor://open-workspace', (e: CoreEvent) => windowHeard.push(e.payload));
    const unlistenGlobal = await listenGlobal('vantor://open-workspace', (e: CoreEvent) => globalHeard.push(e.payload));

    deliver('vantor://open-workspace', 'main', 1);
    deliver('vantor://open-workspace', 'workspace-2', 2);
    deliver('vantor://open-workspace', null, 3);
    deliver('vantor://other', null, 4);
    expect(windowHeard).toEqual([1, 3]);
    expect(globalHeard).toEqual([1, 2, 3]);

    unlistenWindow();
    unlistenGlobal();
    deliver('vantor://open-workspace', null, 5);
    expect(windowHeard).toEqual([1, 3]);
    expect(globalHeard).toEqual([1, 2, 3]);
  });

  it('hands the handler the event name and payload', async () => {
    let received: CoreEvent<{ rootPath: string }> | undefined;
    const unlisten = await listenWindow<{ rootPath: string }>('vantor://open-workspace', (e) => {
      received = e;
    });
    deliver('vantor://open-workspace', 'main', { rootPath: '/tmp/x' });
    unlisten();
    expect(received?.event).toBe('vantor://open-workspace');
    expect(received?.payload).toEqual({ rootPath: '/tmp/x' });
  });
});
