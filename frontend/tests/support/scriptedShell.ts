// A stand-in for the desktop shell's scripting object: commands answer from
// a table of handlers (on a later task, as the real transport does) and
// events are delivered to the page's listeners like the shell delivers them.
import { coreTreeAnswer } from './coreTree';

type Handler = (args: Record<string, unknown>) => unknown;

export interface ScriptedShell {
  calls: { cmd: string; args: Record<string, unknown> }[];
  handle(cmd: string, handler: Handler): void;
  emit(event: string, payload: unknown, target?: string | null): void;
  listenerCount(event: string): number;
  uninstall(): void;
}

export function installScriptedShell(handlers: Record<string, Handler> = {}, label = 'main'): ScriptedShell {
  const table = new Map(Object.entries(handlers));
  const calls: ScriptedShell['calls'] = [];
  const listeners = new Map<string, { handler: (e: unknown) => void; scope: string }[]>();
  (window as any).__QUORVEX__ = {
    metadata: { currentWindow: { label }, currentWebview: { label } },
    core: {
      invoke(cmd: string, args: Record<string, unknown> = {}) {
        calls.push({ cmd, args });
        const handler = table.get(cmd);
        return new Promise((resolve, reject) => {
          setTimeout(() => {
            if (!handler) {
              reject(`Command ${cmd} is not available yet.`);
              return;
            }
            try {
              Promise.resolve(handler(args)).then(resolve, reject);
            } catch (error) {
              reject(error);
            }
          }, 0);
        });
      },
    },
    event: {
      listen(event: string, handler: (e: unknown) => void, options?: { scope?: string }) {
        const entry = { handler, scope: options?.scope ?? 'window' };
        const list = listeners.get(event) ?? [];
        list.push(entry);
        listeners.set(event, list);
        return Promise.resolve(() => {
          const current = listeners.get(event) ?? [];
          listeners.set(event, current.filter((e) => e !== entry));
        });
      },
    },
  };
  return {
    calls,
    handle: (cmd, handler) => table.set(cmd, handler),
    emit(event, payload, target = null) {
      for (const entry of listeners.get(event) ?? []) {
        if (entry.scope === 'window' && target && target !== label) continue;
        entry.handler({ event, payload, target });
      }
    },
    listenerCount: (event) => (listeners.get(event) ?? []).length,
    uninstall: () => {
      delete (window as any).__QUORVEX__;
    },
  };
}

/** Lets pending answers (each on its own task) and their continuations run. */
export async function settle(rounds = 6): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await new Promise((resolve) => setTimeout(resolve, 0));
}

/** The answers a plain desktop gives while no folder is open, and for an open of `folder`. */
export function desktopCore(options: { recent?: unknown[]; picked?: string | null; tree?: unknown } = {}) {
  return {
    vantor_desktop_platform: () => 'linux',
    vantor_get_workspace_state: () => ({ active: false, rootPath: '' }),
    vantor_list_recent_workspaces: () => options.recent ?? [],
    vantor_pick_folder_path: () => options.picked ?? null,
    vantor_desk_open_folder: (args: Record<string, unknown>) => ({
      deskChatId: 'chat-1',
      folder: (args.request as { folder: string }).folder,
    }),
    vantor_remember_workspace: () => null,
    vantor_build_file_tree: () =>
      options.tree ??
      coreTreeAnswer([
        { name: 'src', kind: 'directory', path: '/src', children: [] },
        { name: 'README.md', kind: 'file', path: '/README.md' },
      ]),
    vantor_set_window_title: () => null,
    vantor_set_ai_file_policy: () => null,
    vantor_index_workspace_blocks: () => null,
    vantor_largest_code_files: () => [],
  } satisfies Record<string, Handler>;
}
