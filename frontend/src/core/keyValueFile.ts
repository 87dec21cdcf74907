// One file of the shell's key-value store plugin: opened once per page (a failed open is tried
// again on the next use), then read and written key by key; the plugin saves every change.
import { invokeCore } from './bridge';

export interface KeyValueFile {
  /** The key's value; undefined when the file has none. */
  read(key: string): Promise<unknown>;
  write(key: string, value: unknown): Promise<void>;
}

export function keyValueFile(path: string): KeyValueFile {
  let opened: Promise<unknown> | null = null;
  const rid = () => {
    if (!opened) {
      opened = invokeCore('plugin:store|load', { path }).catch((reason) => {
        opened = null;
        throw reason;
      });
    }
    return opened;
  };
  return {
    async read(key) {
      const answer = await (invokeCore('plugin:store|get', { rid: await rid(), key }) as Promise<[unknown, boolean]>);
      return Array.isArray(answer) && answer[1] ? answer[0] : undefined;
    },
    async write(key, value) {
      await invokeCore('plugin:store|set', { rid: await rid(), key, value });
    },
  };
}
