// A desktop folder reached through the local tunnel as the chat runtime's
// agent sees it: framed reads and listings, edits through the edit engine
// written back with "file_put", and commands run in the desktop's terminal.
import { readRemoteFileChangeCheck } from '../../core/pageRecords.generated';
import { requestCredential, type LocalTunnelSender } from '../../workspace/browser/credentialRequests';
import { HIDDEN_BY_USER, PATH_ESCAPES_FOLDER, PathEscapeRefusal, PolicyRefusal } from '../../workspace/edit/pathGuards';
import { NoFileThere } from '../../workspace/tools/noFileThere';
import { buildCheckText, runTunnelBuildCheck } from '../../workspace/tunnel/tunnelBuildCheck';
import { createTunnelTools, type TunnelCommand } from '../../workspace/tunnel/tunnelTools';
import type { WorkspaceState } from '../../workspace/types';
import type { AgentWorkspace } from './agentTools';
import type { BackgroundSessions } from './backgroundSessions';

/** The desktop's refusal without the path it begins with (the caller names the path itself). */
function refusalReason(path: string, refusal: string): string {
  const prefix = `${path}: `;
  return refusal.startsWith(prefix) ? refusal.slice(prefix.length) : refusal;
}

/** The desktop's answer to a read of a path with nothing there (the system's words for it). */
const NOTHING_THERE = 'No such file or directory';

/**
 * A read the desktop did not answer with a file, as the agent's read tells it: a path the user hid
 * from the agent or one that leaves the folder is refused with the desktop's reason, a path with
 * nothing there is a miss; anything else stays the failure it is.
 */
function readFailureOf(path: string, error: unknown): unknown {
  const reason = refusalReason(path, (error as Error)?.message ?? '').trim();
  if (reason === HIDDEN_BY_USER) return new PolicyRefusal();
  if (reason === PATH_ESCAPES_FOLDER || reason.startsWith(`${PATH_ESCAPES_FOLDER.slice(0, -1)}: `)) return new PathEscapeRefusal();
  if (reason === NOTHING_THERE) return new NoFileThere('no_such_file');
  return error;
}

export const TUNNEL_SEARCH_MISSING = 'Search is not available through the local tunnel.';
/** What a call answers while the page is on a desktop's tunnel but the desktop is not reachable through it. */
export const TUNNEL_DESKTOP_AWAY =
  'The desktop is not reachable through the tunnel right now (it is away, asleep, or Remote Control is off there), so nothing ran on it. Try again once the page shows the desktop connected.';

export interface TunnelAccess {
  tunnelCommand: TunnelCommand;
  getState(): Pick<WorkspaceState, 'linkStatus'> & Partial<Pick<WorkspaceState, 'pendingTunnelId'>>;
  /** The page's background sessions; without them every command runs in the foreground. */
  background?: BackgroundSessions;
}

/** The tunnel's folder while its desktop is away: every call says so, none runs anywhere else. */
function awayWorkspace(): AgentWorkspace {
  const away = async (): Promise<never> => {
    throw new Error(TUNNEL_DESKTOP_AWAY);
  };
  return {
    readFile: away,
    listDir: away,
    searchCode: away,
    editFile: away,
    executeCommand: away,
    realTerminal: true,
    requestCredential: () => undefined,
  };
}

/**
 * The agent's view of the connected tunnel's folder; while the page is on a tunnel whose desktop is
 * away, a view whose every call says so; null outside the tunnel mode.
 */
export function tunnelAgentWorkspace(access: TunnelAccess, chatId: string): AgentWorkspace | null {
  const state = access.getState();
  if (state.linkStatus !== 'connected') return state.pendingTunnelId ? awayWorkspace() : null;
  const tools = createTunnelTools(access.tunnelCommand);
  const options = { threadId: chatId };
  return {
    readFile: (path) => tools.readFile(path, { ...options, bounded: true }).catch((error) => Promise.reject(readFailureOf(path, error))),
    listDir: (path) => tools.listDir(path, options),
    searchCode: async () => {
      throw new Error(TUNNEL_SEARCH_MISSING);
    },
    async editFile(path, search, replacement) {
      const outcome = await tools.editFile(path, search, replacement, search ? options : { ...options, mode: 'new_file' });
      if (!outcome.applied) throw new Error(outcome.message);
      return outcome.message;
    },
    // The desktop's own answer, in its words with the path, before the user is asked to approve: the
    // policy it keeps for the folder and the paths it never lets the agent write. A desktop that does
    // not answer leaves the edit to be asked about; its write still refuses what it must.
    async changeRefusal(path) {
      try {
        const answer = await access.tunnelCommand('file_change_check', { path });
        const refusal = readRemoteFileChangeCheck(answer.extra)?.refusal?.trim() ?? '';
        return refusal ? refusalReason(path, refusal) : null;
      } catch {
        return null;
      }
    },
    realTerminal: true,
    async executeCommand(command, run = {}) {
      if (run.background && access.background) {
        return access.background.start(command, (signal, onOutput) => tools.executeCommand(command, { ...options, signal, onOutput }));
      }
      return (await tools.executeCommand(command, options)).text;
    },
    requestCredential: ({ provider, envKey, reason }) => void requestCredential({ provider, envKey, reason, chatId }),
    async buildCheck(changedPaths, signal) {
      const receipt = await runTunnelBuildCheck(
        {
          listFolder: async (path) => (await access.tunnelCommand('list_directories', { path }, { signal })).text,
          readFile: (path) => tools.readFile(path, { ...options, signal }),
          execute: (command) => tools.executeCommand(command, { ...options, signal }),
        },
        changedPaths,
      );
      return receipt ? buildCheckText(receipt) : null;
    },
  };
}

/** How the credential cards reach the tunnel: the message's `type` is the command, the rest its fields. */
export function tunnelCredentialSender(access: Pick<TunnelAccess, 'tunnelCommand'>): LocalTunnelSender {
  return async ({ type, ...fields }) => (await access.tunnelCommand(type, fields)).extra ?? { ok: true };
}
