// A chat's main folder as a view follows it: read once from the core, then moved by each binding change
// the core announces for that chat, and by nothing of another shape.
import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { useChatLaneBinding, type BindingStatus } from '../../src/lanes/useChatLaneBinding';
import { installScriptedShell, settle, type ScriptedShell } from '../support/scriptedShell';
import { testRoot } from '../support/testRoot';

const BINDING_CHANGED = 'vantor://chat-lane-binding-changed';

let shell: ScriptedShell | null = null;
let seen: { folder: string; status: BindingStatus } | null = null;

function Probe({ chatId }: { chatId: string }) {
  seen = useChatLaneBinding(chatId);
  return null;
}

const page = testRoot({
  before() {
    seen = null;
  },
  after() {
    shell?.uninstall();
    shell = null;
  },
});

describe("a view's chat binding", () => {
  it('follows the core through rebinds and an unbind, over a switch of chat and a remount, and ignores payloads off its record', async () => {
    const folders: Record<string, string> = { a: '/w/a', b: '/w/b' };
    shell = installScriptedShell({
      vantor_chat_lane_binding: (args: Record<string, unknown>) => {
        const chatId = String((args.request as { chatId?: string } | undefined)?.chatId ?? '');
        return { chatId, main: folders[chatId] ? { folder: folders[chatId] } : null, attached: [] };
      },
    });
    // Shown, then settled until the core's binding has answered.
    const show = async (chatId: string) => {
      act(() => page.root.render(<Probe chatId={chatId} />));
      for (let round = 0; round < 50 && seen?.status === 'loading'; round += 1) await act(() => settle(1));
    };
    const announce = (payload: unknown) =>
      act(async () => {
        shell!.emit(BINDING_CHANGED, payload);
        await settle(5);
      });

    await show('a');
    expect(seen).toEqual({ folder: '/w/a', status: 'bound' });
    for (const folder of ['/w/moved', '/w/a']) {
      await announce({ chatId: 'a', folder });
      expect(seen).toEqual({ folder, status: 'bound' });
    }
    // Another chat's change, and changes the core never writes, leave the view's chat as it was.
    for (const payload of [{ chatId: 'b', folder: '/w/other' }, { chatId: 7, folder: '' }]) {
      await announce(payload);
      expect(seen).toEqual({ folder: '/w/a', status: 'bound' });
    }
    // One without a key the record requires is told outside a production build.
    for (const payload of [{ chatId: 'a' }, { chatId: 'a', folder: null }]) {
      expect(() => shell!.emit(BINDING_CHANGED, payload)).toThrow("The core's BindingChange lacks a key its record requires: the payload lacks folder");
      expect(seen).toEqual({ folder: '/w/a', status: 'bound' });
    }
    await announce({ chatId: 'a', folder: '' });
    expect(seen).toEqual({ folder: '', status: 'unbound' });

    // The view switches chat, then is mounted again: each reads the core's binding first.
    await show('b');
    expect(seen).toEqual({ folder: '/w/b', status: 'bound' });
    await announce({ chatId: 'b', folder: '/w/b2' });
    expect(seen).toEqual({ folder: '/w/b2', status: 'bound' });
    act(() => page.root.render(<></>));
    await show('a');
    expect(seen).toEqual({ folder: '/w/a', status: 'bound' });
  });
});
