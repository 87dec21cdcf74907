// A browser folder's working copy held in memory for the command tests: the
// tools the commands call, over a `MemoryDirectory`, and a workspace state
// whose tree follows every change.
import type { BrowserCommandTools } from '../../../src/workspace/browser/commandTools';
import { defaultWorkspaceState } from '../../../src/workspace/defaults';
import type { FileTreeNode, WorkspaceState } from '../../../src/workspace/types';
import { MemoryDirectory, memoryFolder } from '../../support/memoryDirectory';

const decoder = new TextDecoder();

function segments(path: string): string[] {
  return path.split('/').filter(Boolean);
}

async function folderAt(root: MemoryDirectory, parts: string[], create = false): Promise<MemoryDirectory> {
  let dir = root;
  for (const part of parts) dir = await dir.getDirectoryHandle(part, { create });
  return dir;
}

async function treeOf(dir: MemoryDirectory, prefix = ''): Promise<FileTreeNode[]> {
  const nodes: FileTreeNode[] = [];
  for (const [name, entry] of dir.children) {
    const path = `${prefix}/${name}`;
    if (entry.kind === 'directory') nodes.push({ name, kind: 'directory', path, children: await treeOf(entry, path) });
    else nodes.push({ name, kind: 'file', path });
  }
  return nodes.sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'directory' ? -1 : 1));
}

export interface MemoryCopy {
  root: MemoryDirectory;
  tools: BrowserCommandTools;
  state: WorkspaceState;
  getState(): WorkspaceState;
  setState(patch: Partial<WorkspaceState> | ((state: WorkspaceState) => Partial<WorkspaceState> | null | undefined)): void;
  rebuildTree(): Promise<void>;
  writes: { path: string; source?: string }[];
}

export async function memoryCopy(files: Record<string, string> = {}, patch: Partial<WorkspaceState> = {}): Promise<MemoryCopy> {
  const root = await memoryFolder('copy', files);
  const writes: MemoryCopy['writes'] = [];
  const copy: MemoryCopy = {
    root,
    writes,
    state: { ...defaultWorkspaceState(), projectName: 'site', localRootHandle: {}, opfsRootHandle: root, ...patch },
    getState: () => copy.state,
    setState(update) {
      const next = typeof update === 'function' ? update(copy.state) : update;
      if (next) copy.state = { ...copy.state, ...next };
    },
    async rebuildTree() {
      copy.state = { ...copy.state, fileTree: await treeOf(root) };
    },
    tools: {
      async readFile(path) {
        const parts = segments(path);
        const dir = await folderAt(root, parts.slice(0, -1)).catch(() => null);
        const file = await dir?.getFileHandle(parts[parts.length - 1] ?? '').catch(() => null);
        if (!file) throw new Error('File not found.');
        return decoder.decode(file.bytes);
      },
      async writeFile(path, content, options = {}) {
        const parts = segments(path);
        const dir = await folderAt(root, parts.slice(0, -1), true);
        const existed = dir.children.has(parts[parts.length - 1]);
        const file = await dir.getFileHandle(parts[parts.length - 1], { create: true });
        file.bytes = new TextEncoder().encode(content);
        writes.push({ path, source: options.source });
        await copy.rebuildTree();
        return { bytesWritten: file.bytes.length, existed };
      },
      async deleteEntry(path, options = {}) {
        const parts = segments(path);
        const dir = await folderAt(root, parts.slice(0, -1));
        await dir.removeEntry(parts[parts.length - 1], { recursive: options.recursive });
        await copy.rebuildTree();
      },
      async createFolder(path) {
        await folderAt(root, segments(path), true);
        await copy.rebuildTree();
      },
      async listDir(path) {
        const dir = await folderAt(root, segments(path));
        const lines = (await treeOf(dir)).map((node) => `${node.kind === 'directory' ? 'dir' : 'file'}: ${node.name}`);
        return lines.join('\n') || '(empty directory)';
      },
    },
  };
  await copy.rebuildTree();
  return copy;
}
