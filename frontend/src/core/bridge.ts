// The page's one way to the core: desktop detection, command calls and event
// subscriptions through the shell's scripting object (window.__QUORVEX__).
// Nothing else in the front end talks to the shell's command channel.

import { missedShape, unnamedKey, type PageSchema } from './pageRecords';
import { PageCommandAnswerSchemas, type PageCommand, type PageCommandAnswers, type PageCommandArgs } from './pageRecords.generated';

import { invokeFunction, isDesktopShell, shellObject, type EventHandler, type Unlisten } from './shellObject';

export { isDesktopShell };
export type { CoreEvent, EventHandler, EventScope, Unlisten } from './shellObject';

export const NATIVE_BRIDGE_MISSING = 'The native bridge is not available.';

/**
 * The text a view shows for a failure: an error's message, else the rejected
 * value as text (the core's plain string), else the caller's own fallback.
 */
export function failureText(reason: unknown, fallback = 'Something went wrong.'): string {
  if (reason instanceof Error) return reason.message || fallback;
  if (typeof reason === 'string') return reason || fallback;
  if (reason !== null && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message || fallback;
  }
  if (reason === undefined || reason === null) return fallback;
  return String(reason);
}

/** A command of the shell itself ("plugin:window|is_fullscreen"), outside the core's command list. */
export type ShellCommand = `plugin:${string}`;

export type { PageCommand };

/** The arguments command K reads, as the core reads them. */
export type CommandArgs<K extends PageCommand> = PageCommandArgs[K];

/** What command K answers, as the core writes it (unknown where its answer is not described). */
export type CommandAnswer<K extends PageCommand> = PageCommandAnswers[K];

/** A command's arguments as a parameter: left out when the command reads none it requires. */
export type CommandArgsParameter<K extends PageCommand> = {} extends PageCommandArgs[K]
  ? [args?: PageCommandArgs[K]]
  : [args: PageCommandArgs[K]];

/** A record being built key by key: the generated record with its keys writable. */
export type Writable<T> = { -readonly [P in keyof T]: T[P] };

/** The answer, once it is known to hold no key the record of the command's answer does not name. */
function checkedAnswer(cmd: string, answer: unknown): unknown {
  const schema = (PageCommandAnswerSchemas as { readonly [name: string]: PageSchema | undefined })[cmd];
  // An answer of several shapes that has none of them passes the key check of every shape: it is told here.
  const missed = schema?.anyOf ? missedShape(answer, schema) : null;
  if (missed !== null) throw new Error(`The core's answer to ${cmd} has none of its record's shapes: ${missed}`);
  const stray = schema ? unnamedKey(answer, schema) : null;
  if (stray !== null) throw new Error(`The core's answer to ${cmd} has a key its record does not name: ${stray.replace(/^\./, '')}`);
  return answer;
}

/**
 * Calls a core command with one JSON argument object, typed as the core reads
 * it (pageRecords.generated.ts). Resolves with the command's value, typed as
 * the core writes it where its answer is described; rejects with the core's
 * message string, unchanged. No time-out and no retry. Outside a production
 * build an answer with a key its record does not name rejects, naming it.
 */
export function invokeCore<K extends PageCommand>(cmd: K, ...args: CommandArgsParameter<K>): Promise<PageCommandAnswers[K]>;
export function invokeCore(cmd: ShellCommand, args?: Record<string, unknown>): Promise<unknown>;
export function invokeCore(cmd: string, args: object = {}): Promise<unknown> {
  const invoke = invokeFunction(shellObject());
  if (!invoke) return Promise.reject(new Error(NATIVE_BRIDGE_MISSING));
  try {
    const answer = invoke(cmd, args as Record<string, unknown>);
    // Written out at the test rather than kept in a constant: a production build folds it to false and
    // leaves the check and every command's answer schema out of the first script.
    return import.meta.env.MODE !== 'production' ? answer.then((value) => checkedAnswer(cmd, value)) : answer;
  } catch (reason) {
    return Promise.reject(reason);
  }
}

/** Wraps a shell unsubscribe: the first call unsubscribes (errors ignored), later calls do nothing. */
export function onceUnlisten(unlisten: Unlisten | undefined): Unlisten {
  let done = false;
  return () => {
    if (done) return;
    done = true;
    try {
      const result = unlisten?.() as unknown;
      if (result && typeof (result as Promise<unknown>).then === 'function') {
        (result as Promise<unknown>).then(undefined, () => {});
      }
    } catch {
      // The subscription is gone either way.
    }
  };
}

const noop: Unlisten = () => {};

/**
 * Hears every event, whichever window it was addressed to. A shell without a
 * listener gives a no-op unsubscribe; any other failure reaches the caller.
 */
export async function listenGlobal<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  const listen = shellObject()?.event?.listen;
  if (typeof listen !== 'function') return noop;
  return onceUnlisten(await listen(event, handler as EventHandler<any>, { scope: 'global' }));
}

/**
 * Hears events addressed to this window and events sent to all windows. Never
 * fails: when the window cannot be subscribed, a no-op unsubscribe comes back.
 */
export async function listenWindow<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  try {
    const listen = shellObject()?.event?.listen;
    if (typeof listen !== 'function') return noop;
    return onceUnlisten(await listen(event, handler as EventHandler<any>, { scope: 'window' }));
  } catch {
    return noop;
  }
}

function labelText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** This window's label ("main", "workspace-2"); "" when it cannot be read. */
export function currentWindowLabel(): string {
  try {
    const shell = shellObject();
    return (
      labelText(shell?.metadata?.currentWindow?.label) ||
      labelText(shell?.metadata?.currentWebview?.label) ||
      labelText(shell?.window?.label)
    );
  } catch {
    return '';
  }
}

/** The host platform as the core names it ("linux", "windows", "darwin"). */
export function desktopPlatform(): Promise<string> {
  return invokeCore('vantor_desktop_platform');
}

/** This computer's host name as the system names it ("" when it has none). */
export function desktopHostName(): Promise<string> {
  return invokeCore('vantor_desktop_host_name');
}

/** The running application version; null outside the desktop or on any failure. */
export async function appVersion(): Promise<string | null> {
  if (!isDesktopShell()) return null;
  try {
    const shell = shellObject();
    const value =
      typeof shell?.app?.getVersion === 'function' ? await shell.app.getVersion() : await invokeCore('plugin:app|version');
    return typeof value === 'string' && value ? value : null;
  } catch {
    return null;
  }
}

/** The web-view address of a local file for the shell's asset protocol; "" when there is none. */
export function localFileUrl(absolutePath: string): string {
  if (!absolutePath) return '';
  try {
    const convert = shellObject()?.core?.convertFileSrc;
    return typeof convert === 'function' ? String(convert(absolutePath)) : '';
  } catch {
    return '';
  }
}
