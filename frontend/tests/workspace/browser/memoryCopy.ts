// A browser folder's working copy in memory for the command tests: the
// browser workspace tools over a `MemoryDirectory`, and a workspace state
// whose tree is rebuilt from the copy after every change, as the store's
// sync does in the page.
import { createBrowserWorkspaceTools, type BrowserWorkspaceTools } from '../../../src/workspace/browser/browserTools';
import { buildCopyTree } from '../../../src/workspace/browser/copyTree';
import { exclusionsFor } from '../../../src/workspace/browser/exclusions';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import type { WorkspaceState } from '../../../src/workspace/types';
// The browser folder's harness also gives jsdom's blobs the arrayBuffer every browser has.
import { memoryFolder, type MemoryDirectory } from './harness';

export interface MemoryCopy {
  root: MemoryDirectory;
  tools: BrowserWorkspaceTools;
  state: WorkspaceState;
  getState(): WorkspaceState;
  setState(patch: Partial<WorkspaceState> | ((state: WorkspaceState) => Partial<WorkspaceState> | null | undefined)): void;
  rebuildTree(): Promise<void>;
  /** Every write of a file, with its source. */
  writes: { path: string; source?: string }[];
}

export async function memoryCopy(files: Record<string, string> = {}, patch: Partial<WorkspaceState> = {}): Promise<MemoryCopy> {
  const root = await memoryFolder('copy', files);
  const exclusions = await exclusionsFor(null);
  const copy: MemoryCopy = {
    root,
    writes: [],
    state: { ...defaultWorkspaceState(), projectName: 'site', localRootHandle: {}, opfsRootHandle: root, ...patch },
    getState: () => copy.state,
    setState(update) {
      const next = typeof update === 'function' ? update(copy.state) : update;
      if (next) copy.state = { ...copy.state, ...next };
    },
    async rebuildTree() {
      copy.state = { ...copy.state, fileTree: await buildCopyTree(root, exclusions, {}) };
    },
    tools: null as unknown as BrowserWorkspaceTools,
  };
  const tools = createBrowserWorkspaceTools({ getState: copy.getState, exclusions: () => exclusions });
  copy.tools = {
    ...tools,
    async writeFile(path, content, options) {
      const answer = await tools.writeFile(path, content, options);
      copy.writes.push({ path, source: options?.source });
      await copy.rebuildTree();
      return answer;
    },
    async copyFile(from, to, options) {
      const answer = await tools.copyFile(from, to, options);
      copy.writes.push({ path: to, source: options?.source });
      await copy.rebuildTree();
      return answer;
    },
    async deleteEntry(path, options) {
      await tools.deleteEntry(path, options);
      await copy.rebuildTree();
    },
    async createFolder(path, options) {
      await tools.createFolder(path, options);
      await copy.rebuildTree();
    },
  };
  await copy.rebuildTree();
  return copy;
}
