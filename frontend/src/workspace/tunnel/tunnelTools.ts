// The Remote Control tunnel backend: the workspace tools over a folder on the
// user's machine, each one a command to the desktop through the tunnel
// ("read_files", "file_put", "delete_file", "list_directories", "execute" and
// the terminal session commands). Edits go through the shared edit engine
// and are written back whole.
import { readRemoteFilesRead, readRemoteWriteReceipt } from '../../core/pageRecords.generated';
import type { CommandOptions } from '../../tunnel/brokerClient';
import type { CommandRequests, CommandType } from '../../tunnel/brokerProtocol';
import type { CommandAnswer } from '../../tunnel/pendingCommands';
import { editCurrentText, type EditOutcome } from '../edit/editEngine';
import { frameListing, frameRead, type ReadFrameOptions } from '../edit/readFraming';
import { readTerminalReceipt, type TerminalReceipt } from '../tools/terminalReceipt';
import type { DiffStats } from '../types';

export const LOCAL_TUNNEL_LABEL = 'Local Tunnel';

export type TunnelCommand = <K extends CommandType>(type: K, fields: CommandRequests[K], options?: CommandOptions) => Promise<CommandAnswer>;

export interface TunnelToolOptions {
  threadId?: string;
  signal?: AbortSignal;
  /** Whole output pieces of a running command, as they come. */
  onOutput?: (piece: string) => void;
}

export interface TunnelWriteResult {
  bytesWritten: number;
  existed: boolean;
  beforeContent?: string;
  diffStats?: DiffStats;
}

export interface TunnelEditOptions extends TunnelToolOptions {
  mode?: string | null;
  replaceFileEntirely?: boolean;
}

function writeResultOf(extra: unknown, content: string): TunnelWriteResult {
  const receipt = readRemoteWriteReceipt(extra);
  if (!receipt) return { bytesWritten: new TextEncoder().encode(content).length, existed: false };
  const { added, removed } = receipt.diffStats;
  return { bytesWritten: receipt.bytesWritten, existed: receipt.existed, beforeContent: receipt.beforeContent, diffStats: { added, removed } };
}

export function createTunnelTools(command: TunnelCommand) {
  const run = <K extends CommandType>(type: K, fields: CommandRequests[K], options: TunnelToolOptions = {}) =>
    command(type, fields, { signal: options.signal, onOutput: options.onOutput });

  async function readFile(path: string, options: TunnelToolOptions & ReadFrameOptions & { bounded?: boolean } = {}): Promise<string> {
    const answer = await run('read_files', { path }, options);
    return options.bounded ? frameRead(path, answer.text, options) : answer.text;
  }

  /** The file's text, or null when the desktop has no such file. */
  async function readIfAny(path: string, options: TunnelToolOptions): Promise<string | null> {
    const answer = await run('read_files', { paths: [path] }, options);
    return readRemoteFilesRead(answer.extra)?.files[0]?.content ?? null;
  }

  async function writeFile(path: string, content: string, options: TunnelToolOptions = {}): Promise<TunnelWriteResult> {
    const answer = await run('file_put', { path, content }, options);
    return writeResultOf(answer.extra, content);
  }

  return {
    backendLabel: LOCAL_TUNNEL_LABEL,
    readFile,
    writeFile,

    async deleteFile(path: string, options: TunnelToolOptions = {}): Promise<string> {
      return (await run('delete_file', { path }, options)).text;
    },

    async listDir(path: string, options: TunnelToolOptions = {}): Promise<string> {
      const answer = await run('list_directories', { path }, options);
      return frameListing(path, answer.text);
    },

    /** Applies the edit to the desktop's current text and writes the result; a refused edit writes nothing. */
    async editFile(path: string, searchText: string, replaceText: string, options: TunnelEditOptions = {}): Promise<EditOutcome & { write?: TunnelWriteResult }> {
      const { outcome } = await editCurrentText(
        { path, searchText, replaceText, replaceFileEntirely: options.replaceFileEntirely, mode: options.mode, backendLabel: LOCAL_TUNNEL_LABEL },
        () => readIfAny(path, options),
      );
      if (!outcome.applied) return outcome;
      return { ...outcome, write: await writeFile(path, outcome.newContent, options) };
    },

    /** Runs a command line in the desktop folder and answers its receipt once it ends. */
    async executeCommand(commandLine: string, options: TunnelToolOptions = {}): Promise<TerminalReceipt> {
      return readTerminalReceipt((await run('execute', { command: commandLine }, options)).text);
    },

    async sendTerminalInput(sessionId: string, input: string, options: TunnelToolOptions = {}): Promise<TerminalReceipt> {
      return readTerminalReceipt((await run('terminal_input', { sessionId, input }, options)).text);
    },

    async readTerminalSession(sessionId: string, options: TunnelToolOptions = {}): Promise<TerminalReceipt> {
      return readTerminalReceipt((await run('terminal_read', { sessionId }, options)).text);
    },

    async stopTerminalSession(sessionId: string, options: TunnelToolOptions = {}): Promise<TerminalReceipt> {
      return readTerminalReceipt((await run('terminal_stop', { sessionId }, options)).text);
    },

    async awaitTerminalCompletion(sessionId: string, options: TunnelToolOptions = {}): Promise<TerminalReceipt> {
      return readTerminalReceipt((await run('terminal_await_completion', { sessionId }, options)).text);
    },

    /** Keeps a credential in the desktop folder's environment. */
    async setWorkspaceEnv(request: { provider: string; purpose?: string; envKey: string; value: string }, options: TunnelToolOptions = {}): Promise<void> {
      await run('workspace_env_set', { provider: request.provider, purpose: request.purpose || 'workspace', envKey: request.envKey, value: request.value }, options);
    },
  };
}

export type TunnelTools = ReturnType<typeof createTunnelTools>;
