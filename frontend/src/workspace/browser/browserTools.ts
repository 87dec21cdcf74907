// The agent's workspace tools for a browser folder: every file operation
// runs on the working copy and announces its writes to the store as the
// desktop's writes are announced. Without an open copy each fails with
// "No workspace open.".
import { editCurrentText, type EditOutcome } from '../edit/editEngine';
import { isGuardedPath } from '../edit/pathGuards';
import { frameListing, frameRead, type ReadFrameOptions } from '../edit/readFraming';
import { isInternalPath } from '../sync/pathRules';
import { FILE_NOT_FOUND } from '../tools/resolvePath';
import { searchBatch, type SearchOptions, type SearchRequest, type SearchResult } from '../tools/searchBatch';
import type { WorkspaceState } from '../types';
import { copySearchRunner, listingLines, type CopySearchScope } from './copySearch';
import { BRAIN_FOLDER, type CopyExclusions } from './exclusions';
import { announceBeforeWrite, announceTreeChange } from './events';
import { directoryAt, ensureDirectory, missingFolders, normalizedWorkspacePath, readText, readTextIfAny, removePath, walkDirectory, writeText, type DirectoryHandle, type EntryKind } from './handles';
import { reindexSavedFile } from './symbolIndexLink';
import { reviewDiffs } from './workspaceDiffs';

export const NO_WORKSPACE_OPEN = 'No workspace open.';
export const FOLDER_CHANGED = 'The folder was changed: this chat worked in another folder, so nothing was read or written here.';
export const NO_TERMINAL_IN_BROWSER = 'No live terminal session is available in Browser Mode.';
export const NO_PREVIEW_IN_BROWSER = 'Preview publishing is no longer available from Browser Mode. Use @PoweredByKestrevo for hosted preview builds.';
export const BROWSER_MODE_LABEL = 'Browser Mode';

const PROSE_EXTENSIONS = /\.(md|mdx|markdown|txt|rst|adoc)$/i;

export interface BrowserToolsHost {
  getState(): WorkspaceState;
  /** The open folder's exclusions; null when no browser folder is open. */
  exclusions(): CopyExclusions | null;
}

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

export interface WriteAnswer {
  bytesWritten: number;
  existed: boolean;
}

export interface ProseSearchArgs {
  query: string;
  path?: string;
  max_results?: number;
  context_lines?: number;
}

export interface BrowserWorkspaceTools {
  isActive(): boolean;
  /**
   * The same tools held to the folder open now: once another folder is opened, every call answers
   * FOLDER_CHANGED instead of reaching the new folder's copy. A chat's turn works through these.
   */
  pinned(): BrowserWorkspaceTools;
  readFile(path: string, options?: ReadOptions): Promise<string>;
  writeFile(path: string, content: string, options?: WriteOptions): Promise<WriteAnswer>;
  deleteFile(path: string, options?: ToolOptions & { recursive?: boolean }): Promise<void>;
  deleteEntry(path: string, options?: ToolOptions & { recursive?: boolean }): Promise<void>;
  createFolder(path: string, options?: ToolOptions): Promise<void>;
  editFile(path: string, searchText: string, replaceText: string, ignored?: unknown, options?: EditOptions): Promise<EditOutcome>;
  listDir(path: string, options?: ToolOptions): Promise<string>;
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

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

export function createBrowserWorkspaceTools(host: BrowserToolsHost, pin: DirectoryHandle | null = null): BrowserWorkspaceTools {
  const copyRoot = (): DirectoryHandle => {
    const handle = host.getState().opfsRootHandle as DirectoryHandle | null;
    if (pin && handle !== pin) throw new Error(FOLDER_CHANGED);
    if (!handle) throw new Error(NO_WORKSPACE_OPEN);
    return handle;
  };

  /** Paths the agent may not touch: the reserved folder, the policy's paths and the app's own folders. */
  const isForbidden = (path: string): boolean => isInternalPath(path) || isGuardedPath(path, host.getState().aiFilePolicy.hiddenPaths);

  /**
   * Left out of listings and searches: what the agent may not touch (the
   * brain root stays, for its skills and memories) and what the copy leaves out.
   */
  const isHidden = (path: string, kind: EntryKind): boolean => {
    if (path !== `/${BRAIN_FOLDER}` && isForbidden(path)) return true;
    return host.exclusions()?.isExcluded(path, kind) ?? false;
  };

  /**
   * The copy and the normalised path, or "File not found." for a path the
   * agent may not touch. A path the .gitignore names (an .env file, say) can
   * still be written and read: it is only kept out of listings.
   */
  const target = (rawPath: string) => {
    const copy = copyRoot();
    const path = normalizedWorkspacePath(rawPath);
    if (path === '/' || isForbidden(path)) throw new Error(FILE_NOT_FOUND);
    return { copy, path };
  };

  const scope = (fileFilter?: (path: string) => boolean): CopySearchScope => ({ copy: copyRoot(), isHidden, fileFilter });

  async function writeFile(rawPath: string, content: string, options: WriteOptions = {}): Promise<WriteAnswer> {
    const { copy, path } = target(rawPath);
    const before = options.assumeNew ? null : await readTextIfAny(copy, path);
    const existed = before !== null;
    const createdFolders = existed ? [] : await missingFolders(copy, path);
    announceBeforeWrite(path, before ?? '');
    await writeText(copy, path, content);
    const bytesWritten = utf8Length(content);
    announceTreeChange({
      action: existed ? 'change' : 'add',
      path,
      content,
      originalContent: before ?? '',
      source: options.source ?? 'bot',
      bytesWritten,
      ...(createdFolders.length > 0 ? { createdFolders } : {}),
    });
    reindexSavedFile(path, content);
    return { bytesWritten, existed };
  }

  interface Removed {
    path: string;
    before: string | null;
    /** For a folder: the files it held, with their texts. */
    files: { path: string; before: string }[] | null;
  }

  async function removeEntry(rawPath: string, recursive: boolean): Promise<Removed> {
    const { copy, path } = target(rawPath);
    const folder = await directoryAt(copy, path).catch(() => null);
    const files: { path: string; before: string }[] = [];
    if (folder) {
      for await (const entry of walkDirectory(copy, path)) {
        // What the agent may not touch goes with no folder the agent removes.
        if (isForbidden(entry.path)) throw new Error(`Cannot remove ${path}: it holds files the agent may not touch.`);
        if (entry.kind === 'file') files.push({ path: entry.path, before: (await readTextIfAny(copy, entry.path).catch(() => null)) ?? '' });
      }
    }
    const before = folder ? null : await readTextIfAny(copy, path).catch(() => null);
    if (!(await removePath(copy, path, { recursive }))) throw new Error(FILE_NOT_FOUND);
    return { path, before, files: folder ? files : null };
  }

  const noTerminal = async (): Promise<never> => {
    copyRoot();
    throw new Error(NO_TERMINAL_IN_BROWSER);
  };

  return {
    isActive: () => Boolean(host.getState().opfsRootHandle) && (!pin || host.getState().opfsRootHandle === pin),
    pinned: () => createBrowserWorkspaceTools(host, (host.getState().opfsRootHandle as DirectoryHandle | null) ?? null),

    async readFile(rawPath, options = {}) {
      const { copy, path } = target(rawPath);
      const text = await readText(copy, path);
      return options.bounded ? frameRead(path, text, options) : text;
    },

    writeFile,

    async deleteFile(path, options = {}) {
      await removeEntry(path, options.recursive === true);
    },

    async deleteEntry(path, options = {}) {
      const removed = await removeEntry(path, options.recursive === true);
      if (!removed.files) {
        announceTreeChange({ action: 'unlink', path: removed.path, originalContent: removed.before ?? '', source: 'browser-command' });
        return;
      }
      // A folder's files go each with its text, so the change record can show and undo them; then the folder itself.
      for (const file of removed.files) announceTreeChange({ action: 'unlink', path: file.path, originalContent: file.before, source: 'browser-command' });
      announceTreeChange({ action: 'unlinkDir', path: removed.path, source: 'browser-command', copyFolder: true });
    },

    async createFolder(rawPath) {
      const { copy, path } = target(rawPath);
      await ensureDirectory(copy, path);
      announceTreeChange({ action: 'addDir', path, source: 'browser-command', copyFolder: true });
    },

    async editFile(rawPath, searchText, replaceText, _ignored, options = {}) {
      const { copy, path } = target(rawPath);
      const { outcome, fresh } = await editCurrentText(
        { path, searchText, replaceText, replaceFileEntirely: options.replaceFileEntirely, mode: options.mode, backendLabel: BROWSER_MODE_LABEL },
        () => readTextIfAny(copy, path),
      );
      if (outcome.applied) await writeFile(path, outcome.newContent, { source: options.source, assumeNew: fresh });
      return outcome;
    },

    async listDir(rawPath) {
      const copy = copyRoot();
      const path = normalizedWorkspacePath(rawPath);
      if (path !== '/' && isHidden(path, 'directory')) throw new Error(FILE_NOT_FOUND);
      const lines = await listingLines({ copy, isHidden }, path);
      return frameListing(path, lines);
    },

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
