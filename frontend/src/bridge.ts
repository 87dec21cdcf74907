// The page's way to the core: desktop detection, command calls and event
// subscriptions through the shell's scripting object (window.__QUORVEX__).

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

type InvokeFn = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

interface ShellObject {
  core?: { invoke?: InvokeFn };
  invoke?: InvokeFn;
  event?: {
    listen?: (event: string, handler: EventHandler<any>, options?: { scope?: EventScope }) => Promise<Unlisten>;
  };
}

declare global {
  interface Window {
    __QUORVEX__?: ShellObject;
  }
}

function shellObject(): ShellObject | undefined {
  if (typeof window === 'undefined') return undefined;
  const shell = window.__QUORVEX__;
  return shell !== null && typeof shell === 'object' ? shell : undefined;
}

function invokeFunction(shell: ShellObject | undefined): InvokeFn | undefined {
  if (!shell) return undefined;
  if (shell.core && typeof shell.core.invoke === 'function') return shell.core.invoke.bind(shell.core);
  if (typeof shell.invoke === 'function') return shell.invoke.bind(shell);
  return undefined;
}

/** True when the page runs inside the desktop shell. Looked up on every call. */
export function isDesktopShell(): boolean {
  return invokeFunction(shellObject()) !== undefined;
}

/** The text of a failure: the core's message string, else an error's message. */
export function failureText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason !== null && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}

/**
 * Calls a core command with one JSON argument object. Resolves with the
 * command's value; rejects with the core's message string.
 */
export async function invokeCore<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const invoke = invokeFunction(shellObject());
  if (!invoke) throw 'The desktop shell is not available.';
  try {
    return (await invoke(cmd, args)) as T;
  } catch (reason) {
    throw failureText(reason);
  }
}

async function listen<T>(event: string, handler: EventHandler<T>, scope: EventScope): Promise<Unlisten> {
  const listenFn = shellObject()?.event?.listen;
  if (typeof listenFn !== 'function') throw 'The desktop shell is not available.';
  try {
    return await listenFn(event, handler as EventHandler<any>, { scope });
  } catch (reason) {
    throw failureText(reason);
  }
}

/** Hears events addressed to this window and events sent to all windows. */
export function listenWindow<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  return listen(event, handler, 'window');
}

/** Hears every event, whichever window it was addressed to. */
export function listenGlobal<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  return listen(event, handler, 'global');
}
