// The shell's scripting object (window.__QUORVEX__) and whether the page runs inside the desktop shell:
// what the page's first module reads before the bridge's command records are loaded.

export type EventScope = 'window' | 'global';

/** One event as the shell delivers it to a handler. */
export interface CoreEvent<T = unknown> {
  event: string;
  payload: T;
  /** The window label the emitter addressed; null when sent to all windows. */
  target?: string | null;
}

export type EventHandler<T = unknown> = (event: CoreEvent<T>) => void;
export type Unlisten = () => void;

export type InvokeFn = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
export type ListenFn = (event: string, handler: EventHandler<any>, options?: { scope?: EventScope }) => Promise<Unlisten>;

export interface ShellObject {
  core?: { invoke?: InvokeFn; convertFileSrc?: (path: string) => string };
  invoke?: InvokeFn;
  event?: { listen?: ListenFn };
  metadata?: { currentWindow?: { label?: unknown }; currentWebview?: { label?: unknown } };
  window?: { label?: unknown };
  app?: { getVersion?: () => Promise<unknown> };
}

declare global {
  interface Window {
    __QUORVEX__?: ShellObject;
  }
}

export function shellObject(): ShellObject | undefined {
  if (typeof window === 'undefined') return undefined;
  const shell = window.__QUORVEX__;
  return shell !== null && typeof shell === 'object' ? shell : undefined;
}

export function invokeFunction(shell: ShellObject | undefined): InvokeFn | undefined {
  if (!shell) return undefined;
  if (shell.core && typeof shell.core.invoke === 'function') return shell.core.invoke.bind(shell.core);
  if (typeof shell.invoke === 'function') return shell.invoke.bind(shell);
  return undefined;
}

/** True when the page runs inside the desktop shell. Looked up on every call. */
export function isDesktopShell(): boolean {
  return invokeFunction(shellObject()) !== undefined;
}
