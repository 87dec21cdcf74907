// The page-wide thread switch: views ask for another desk chat here, and the
// thread provider installs what carries it out while it is mounted.
type SwitchHook = (chatId: string) => Promise<void>;

let hook: SwitchHook | null = null;

export function setThreadSwitchHook(next: SwitchHook | null): void {
  hook = next;
}

export async function switchToThread(chatId: string): Promise<void> {
  if (hook) await hook(chatId);
}
