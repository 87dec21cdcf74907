// The agent's workspace tools for a browser folder: every file operation
// runs on the working copy and announces its writes to the store as the
// desktop's writes are announced. Without an open copy each fails with
// "No workspace open.".
import type { EditOutcome } from '../edit/editEngine';
import { frameListing, frameRead, type ReadFrameOptions } from '../edit/readFraming';
import { guardedPathOf, isHiddenByPolicy, leavesFolder, PathEscapeRefusal, PolicyRefusal } from '../edit/pathGuards';
import { NoFileThere } from '../tools/noFileThere';
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import { isInternalPath } from '../sync/pathRules';
import { searchBatch, type SearchOptions, type SearchRequest, type SearchResult } from '../tools/searchBatch';
import { createCopyAccess, type BrowserToolsHost } from './copyAccess';
import { copySearchRunner, listingLines } from './copySearch';
import { isBinaryText } from '../lineDiff';
import { copyInCopy, removeFromCopy, writeToCopy, type WriteAnswer } from './copyWrites';
import { editInCopy } from './copyEdits';
import { announceTreeChange } from './events';
import { directoryAt, ensureDirectory, listDirectory, normalizedWorkspacePath, readBytes, readText, readTextIfAny, type DirectoryHandle, type EntryKind } from './handles';
import { reviewDiffs } from './workspaceDiffs';

export { FOLDER_CHANGED, NO_WORKSPACE_OPEN, type BrowserToolsHost } from './copyAccess';
export type { WriteAnswer } from './copyWrites';

export const NO_TERMINAL_IN_BROWSER = 'No live terminal session is available in Browser Mode.';
export const NO_PREVIEW_IN_BROWSER = 'Preview publishing is no longer available from Browser Mode. Use @PoweredByKestrevo for hosted preview builds.';
export const BROWSER_MODE_LABEL = 'Browser Mode';

const PROSE_EXTENSIONS = /\.(md|mdx|markdown|txt|rst|adoc)$/i;

export interface ToolOptions {
  threadId?: string;
  signal?: AbortSignal;
  [key: string]: unknown;
}

export interface ReadOptions extends ToolOptions, ReadFrameOptions {
  bounded?: boolean;
}

export interface WriteOptions extends ToolOptions {
  source?: string;
  assumeNew?: boolean;
}

export interface EditOptions extends ToolOptions {
  mode?: string;
  replaceFileEntirely?: boolean;
  source?: string;
}

export interface ProseSearchArgs {
  query: string;
  path?: string;
  max_results?: number;
  context_lines?: number;
}

/** An entry of a folder of the copy as `ls` shows it. */
export interface ListedEntry {
  name: string;
  kind: EntryKind;
  /** Bytes; 0 for a folder. */
  size: number;
  /** Milliseconds; 0 when unknown. */
  lastModified: number;
}

export interface BrowserWorkspaceTools {
  isActive(): boolean;
  /** Why the agent may not change the path (the user's file policy), in the desktop's words; null when it may. */
  changeRefusal(path: string): string | null;
  /**
   * The same tools held to the folder open now: once another folder is opened, every call answers
   * FOLDER_CHANGED instead of reaching the new folder's copy. A chat's turn works through these.
   */
  pinned(): BrowserWorkspaceTools;
  readFile(path: string, options?: ReadOptions): Promise<string>;
  /** The file's bytes, as the copy holds them. */
  readBytes(path: string, options?: ToolOptions): Promise<Uint8Array>;
  writeFile(path: string, content: string, options?: WriteOptions): Promise<WriteAnswer>;
  /** Copies a file's bytes to another path of the copy (a binary file stays as it is). */
  copyFile(from: string, to: string, options?: WriteOptions): Promise<WriteAnswer>;
  /** `source`: who removes it ("github" for an import; the agent when not given). */
  deleteFile(path: string, options?: ToolOptions & { recursive?: boolean; source?: string }): Promise<void>;
  deleteEntry(path: string, options?: ToolOptions & { recursive?: boolean; source?: string }): Promise<void>;
  createFolder(path: string, options?: ToolOptions): Promise<void>;
  editFile(path: string, searchText: string, replaceText: string, ignored?: unknown, options?: EditOptions): Promise<EditOutcome>;
  listDir(path: string, options?: ToolOptions): Promise<string>;
  /** The entries of a folder the agent may see, unsorted. */
  listEntries(path: string, options?: ToolOptions): Promise<ListedEntry[]>;
  searchVovovediBatch(requests: SearchRequest[], options?: SearchOptions): Promise<SearchResult>;
  searchCode(
    query: string,
    maxResults?: number,
    scopePath?: string,
    contextLines?: number,
    useRegex?: boolean,
    caseSensitive?: boolean,
    options?: SearchOptions,
  ): Promise<SearchResult>;
  searchProse(args: ProseSearchArgs, options?: SearchOptions): Promise<SearchResult>;
  sendTerminalInput(sessionId: string, input: string, options?: ToolOptions): Promise<never>;
  stopTerminalSession(sessionId: string, options?: ToolOptions): Promise<never>;
  readTerminalSession(sessionId: string, options?: ToolOptions): Promise<never>;
  listTerminalSessions(options?: ToolOptions): Promise<{ sessionId: string; status: string; command: string }[]>;
  reviewWorkspaceDiffs(args?: { paths?: string[]; path?: string }, options?: ToolOptions): Promise<string>;
  publishPreview(options?: ToolOptions): Promise<never>;
}

/** The tree hears what a delete removed: a file, or a folder's files each with its text and then the folder. */
function announceRemoval(removed: Awaited<ReturnType<typeof removeFromCopy>>): void {
  if (!removed.files) {
    const binary = removed.before !== null && isBinaryText(removed.before);
    announceTreeChange({ action: 'unlink', path: removed.path, originalContent: removed.before ?? '', source: 'browser-command', ...(binary ? { binarySizes: { before: removed.size, after: null } } : {}) });
    return;
  }
  // A folder's files go each with its text, so the change record can show and undo them; then the folder itself.
  for (const file of removed.files) {
    const binary = isBinaryText(file.before) ? { binarySizes: { before: file.size, after: null } } : {};
    announceTreeChange({ action: 'unlink', path: file.path, originalContent: file.before, source: 'browser-command', ...binary });
  }
  announceTreeChange({ action: 'unlinkDir', path: removed.path, source: 'browser-command', copyFolder: true });
}

/**
 * The path a read or a listing names, with its ".." segments taken back; one that climbs out of the
 * folder is refused, in the core's words.
 */
function insidePath(rawPath: string): string {
  if (leavesFolder(rawPath)) throw new PathEscapeRefusal();
  return guardedPathOf(rawPath);
}

/** A folder's entries the agent may see, with their sizes and times. */
async function listEntriesOf(access: ReturnType<typeof createCopyAccess>, rawPath: string) {
  const { copyRoot, isHidden } = access;
  const copy = copyRoot();
  const path = normalizedWorkspacePath(rawPath);
  if (path !== '/' && isHidden(path, 'directory')) throw new Error(FILE_NOT_FOUND);
  const entries = (await listDirectory(copy, path)).filter((entry) => !isHidden(entry.path, entry.kind));
  return Promise.all(
    entries.map(async (entry) => {
      if (entry.kind === 'directory') return { name: entry.name, kind: entry.kind, size: 0, lastModified: 0 };
      const file = await (entry.handle as { getFile(): Promise<File> }).getFile();
      return { name: entry.name, kind: entry.kind, size: file.size, lastModified: file.lastModified || 0 };
    }),
  );
}

export function createBrowserWorkspaceTools(host: BrowserToolsHost, pin: DirectoryHandle | null = null): BrowserWorkspaceTools {
  const access = createCopyAccess(host, pin);
  const { copyRoot, isHidden, target, scope } = access;

  const writeFile = (rawPath: string, content: string, options: WriteOptions = {}): Promise<WriteAnswer> => writeToCopy(access, rawPath, content, options);
  const removeEntry = (rawPath: string, recursive: boolean, source?: string) => removeFromCopy(access, rawPath, recursive, source);

  const noTerminal = async (): Promise<never> => {
    copyRoot();
    throw new Error(NO_TERMINAL_IN_BROWSER);
  };

  return {
    changeRefusal: (path) => access.changeRefusal(path),
    isActive: () => Boolean(host.getState().opfsRootHandle) && (!pin || host.getState().opfsRootHandle === pin),
    pinned: () => createBrowserWorkspaceTools(host, (host.getState().opfsRootHandle as DirectoryHandle | null) ?? null),

    async readFile(rawPath, options = {}) {
      const { copy, path } = target(insidePath(rawPath));
      const text = await readText(copy, path).catch(async (error) => {
        if ((error as Error)?.message !== FILE_NOT_FOUND) throw error;
        throw new NoFileThere((await directoryAt(copy, path)) ? 'directory' : 'no_such_file');
      });
      return options.bounded ? frameRead(path, text, options) : text;
    },

    async readBytes(rawPath) {
      const { copy, path } = target(rawPath);
      return readBytes(copy, path);
    },

    writeFile,

    copyFile: (from, to, options = {}) => copyInCopy(access, from, to, options),

    async deleteFile(path, options = {}) {
      await removeEntry(path, options.recursive === true, options.source);
    },

    async deleteEntry(path, options = {}) {
      announceRemoval(await removeEntry(path, options.recursive === true, options.source));
    },

    async createFolder(rawPath) {
      const { copy, path } = access.changeTarget(rawPath);
      await ensureDirectory(copy, path);
      announceTreeChange({ action: 'addDir', path, source: 'browser-command', copyFolder: true });
    },

    editFile: (rawPath, searchText, replaceText, _ignored, options = {}) =>
      editInCopy(access, rawPath, { searchText, replaceText, replaceFileEntirely: options.replaceFileEntirely, mode: options.mode, backendLabel: BROWSER_MODE_LABEL }, (path, text, fresh) =>
        writeFile(path, text, { source: options.source, assumeNew: fresh }),
      ),

    async listDir(rawPath) {
      const copy = copyRoot();
      const path = normalizedWorkspacePath(insidePath(rawPath));
      if (path !== '/' && !isInternalPath(path) && isHiddenByPolicy(path, host.getState().aiFilePolicy.hiddenPaths)) throw new PolicyRefusal();
      if (path !== '/' && isHidden(path, 'directory')) throw new Error(FILE_NOT_FOUND);
      const lines = await listingLines({ copy, isHidden }, path);
      return frameListing(path, lines);
    },

    listEntries: (rawPath) => listEntriesOf(access, rawPath),

    searchVovovediBatch: async (requests, options = {}) => searchBatch(requests, options, copySearchRunner(scope())),

    async searchCode(query, maxResults = 20, scopePath = '', contextLines = 3, useRegex = true, caseSensitive = false, options = {}) {
      const request = { path: scopePath || '/', query, max_results: maxResults, context_lines: contextLines, use_regex: useRegex, case_sensitive: caseSensitive };
      return searchBatch([request], options, copySearchRunner(scope()));
    },

    async searchProse(args, options = {}) {
      const request = { path: args.path || '/', query: args.query, max_results: args.max_results, context_lines: args.context_lines };
      return searchBatch([request], options, copySearchRunner(scope((path) => PROSE_EXTENSIONS.test(path))));
    },

    sendTerminalInput: noTerminal,
    stopTerminalSession: noTerminal,
    readTerminalSession: noTerminal,

    async listTerminalSessions() {
      return [];
    },

    async reviewWorkspaceDiffs(args = {}) {
      const copy = copyRoot();
      const state = host.getState();
      const named = [...(args.paths ?? []), ...(args.path ? [args.path] : [])].map(normalizedWorkspacePath);
      return reviewDiffs({
        changeMetaByPath: state.changeMetaByPath,
        originalContentByPath: state.originalContentByPath,
        named,
        currentText: async (path) => (await readTextIfAny(copy, path)) ?? '',
      });
    },

    async publishPreview() {
      copyRoot();
      throw new Error(NO_PREVIEW_IN_BROWSER);
    },
  };
}
