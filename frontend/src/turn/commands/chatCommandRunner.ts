// Running a command shown in a chat: in the system terminal at the open
// folder, or inside the window, where the run is recorded in the chat's feed
// as a terminal card and its observation feeds the terminal sessions.
import { useSyncExternalStore } from 'react';

import { isDesktopShell } from '../../core/bridge';
import { upsertThreadFeedItem } from '../../feed/feedStore';
import { windowViewStore } from '../../lanes/windowView';
import { workspaceStore } from '../../workspace/store';
import { normalizeShownCommand } from '../../workspace/tools/chatCommands';
import { adjustScaffoldFlags, classifyCommand, normaliseCommandForRun } from '../../workspace/tools/commandClassification';
import { openPathInTerminal } from '../../workspace/tools/osActions';
import { buildObservation, runReceipt } from '../../workspace/tools/terminalObservation';
import { terminalSessions } from '../../workspace/tools/terminalSessions';
import { canRunInVantor, workspaceTools } from '../../workspace/tools/workspaceTools';

export interface RunAnswer {
  ok: boolean;
  error?: string;
  text?: string;
  observation?: Record<string, unknown>;
}

const openFolder = () => {
  const desktop = workspaceStore.get().desktopWorkspace;
  return desktop?.active ? (desktop.rootPath ?? '').trim() : '';
};

export const canRunInOsTerminal = () => isDesktopShell() && openFolder() !== '';
export const canRunInWindow = canRunInVantor;

let running = '';
const listeners = new Set<() => void>();
const setRunning = (command: string) => {
  running = command;
  for (const listener of Array.from(listeners)) listener();
};

/** The command the window runs now ("" when none). */
export function useRunningChatCommand(): string {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => running,
    () => running,
  );
}

export async function runCommandInOsTerminal(shown: string): Promise<RunAnswer> {
  const command = normalizeShownCommand(shown);
  if (!command) return { ok: false, error: 'Empty command.' };
  const folder = openFolder();
  if (!folder) return { ok: false, error: 'Open a desktop workspace to run commands in Terminal.' };
  try {
    await openPathInTerminal(folder, command);
    return { ok: true };
  } catch (error) {
    return { ok: false, error: (error as Error)?.message || String(error || '') || 'Could not open Terminal.' };
  }
}

const LIVE = new Set(['ready_background', 'running', 'blocked_for_input', 'detached']);

/** Runs a shown command inside the window, one at a time, recording it in the current chat's feed. */
export async function runCommandInWindow(shown: string): Promise<RunAnswer> {
  const given = normalizeShownCommand(shown);
  if (!given) return { ok: false, error: 'Empty command.' };
  if (!canRunInVantor()) return { ok: false, error: 'Open a desktop workspace or connect the tunnel to run commands.' };
  if (running) return { ok: false, error: 'Already running a command.' };
  const chatId = windowViewStore.get().deskChatId;
  const stamp = Date.now();
  const id = `terminal-run-ui-${stamp}`;
  setRunning(given);
  const record = (patch: Record<string, unknown>) =>
    upsertThreadFeedItem(chatId, { id, type: 'tool', name: 'terminal.run', args: { command: given }, result: '', metadata: { source: 'chat_fence_run' }, ...patch });
  try {
    record({ status: 'running' });
    const cwd = openFolder();
    const normalised = normaliseCommandForRun(adjustScaffoldFlags(given), cwd);
    if (!normalised.command) {
      const observation = { kind: 'terminal.run', command: '', terminalStatus: 'completed', architectureSettled: true };
      record({ status: 'done', observation });
      return { ok: true, text: '', observation };
    }
    const classification = classifyCommand(normalised.command);
    const answered = await workspaceTools.executeCommand(normalised.command, {
      threadId: chatId,
      options: {
        longRunning: classification.longRunning || normalised.shellBackgroundRequested,
        spawnModality: classification.spawnModality,
        stdinPolicy: classification.stdinPolicy,
        autoConfirmOnBlock: false,
      },
    });
    if (!answered.text && !answered.boundary) {
      const summary = 'Terminal command did not produce a receipt. The process may have been cancelled or terminated before it could report a status.';
      const observation = { kind: 'terminal.run', command: normalised.command, terminalStatus: 'failed', terminalReason: 'missing_terminal_receipt', summary, rejected: true };
      record({ status: 'error', result: summary, observation });
      return { ok: false, text: summary, observation, error: summary };
    }
    const receipt = runReceipt(normalised.command, cwd, answered);
    const observation = buildObservation({ command: normalised.command, cwd, text: receipt.text, boundary: receipt.boundary });
    const status = observation.rejected === true || observation.terminalStatus === 'failed' ? 'error' : LIVE.has(String(observation.terminalStatus)) ? 'running' : 'done';
    record({ status, result: receipt.text, observation });
    terminalSessions.recordObservation(observation, { command: normalised.command, ownerMode: isDesktopShell() ? 'desktop' : 'tunnel' });
    return { ok: status !== 'error', text: receipt.text, observation };
  } catch (error) {
    const message = (error as Error)?.message || (typeof error === 'string' ? error : '') || 'Command failed.';
    record({ status: 'error', error: message });
    return { ok: false, error: message };
  } finally {
    setRunning('');
  }
}
