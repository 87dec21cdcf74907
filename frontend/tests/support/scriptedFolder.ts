// A folder for the scripted shell: the core's file commands and mutation
// ledger answered from an in-memory map of workspace paths to texts.
import type { FileTreeNode } from '../../src/workspace/types';
import { coreTreeAnswer } from './coreTree';
import { installScriptedShell, type ScriptedShell } from './scriptedShell';

export interface LedgerEntry {
  id: string;
  threadId?: string;
  turnId?: string;
  toolName: string;
  status: 'applied' | 'rolled_back';
  rollbackMutationId?: string | null;
  files: { path: string; operation: string; beforeContent: string; afterContent: string }[];
  summary?: unknown;
  createdAt?: string;
}

export interface ScriptedFolder {
  shell: ScriptedShell;
  files: Map<string, string>;
  folders: Set<string>;
  ledger: LedgerEntry[];
}

export const ROOT = '/home/me/harbor';

function treeOf(files: Map<string, string>, folders: Set<string>): FileTreeNode[] {
  const top: FileTreeNode[] = [];
  const dirs = new Map<string, FileTreeNode>();
  const folderNode = (path: string): FileTreeNode[] => {
    if (path === '') return top;
    const existing = dirs.get(path);
    if (existing) return existing.children!;
    const cut = path.lastIndexOf('/');
    const parent = folderNode(path.slice(0, cut));
    const node: FileTreeNode = { name: path.slice(cut + 1), kind: 'directory', path, status: 'unmodified', children: [] };
    parent.push(node);
    dirs.set(path, node);
    return node.children!;
  };
  for (const folder of Array.from(folders).sort()) folderNode(folder);
  for (const path of Array.from(files.keys()).sort()) {
    const cut = path.lastIndexOf('/');
    folderNode(path.slice(0, cut)).push({ name: path.slice(cut + 1), kind: 'file', path, status: 'unmodified' });
  }
  return top;
}

const normal = (path: unknown) => `/${String(path ?? '').replace(/^\/+/, '')}`;

export function installScriptedFolder(initial: Record<string, string>): ScriptedFolder {
  const files = new Map(Object.entries(initial).map(([path, text]) => [normal(path), text]));
  const folders = new Set<string>();
  for (const path of files.keys()) {
    const parts = path.split('/').filter(Boolean);
    for (let i = 1; i < parts.length; i += 1) folders.add(`/${parts.slice(0, i).join('/')}`);
  }
  const ledger: LedgerEntry[] = [];
  const shell = installScriptedShell({
    vantor_read_file: (args) => {
      const text = files.get(normal(args.path));
      if (text === undefined) throw `File not found: ${String(args.path)}`;
      return text;
    },
    vantor_write_file: (args) => {
      files.set(normal(args.path), String(args.content));
      return { existed: true };
    },
    vantor_delete_file: (args) => {
      const path = normal(args.path);
      for (const key of Array.from(files.keys())) if (key === path || key.startsWith(`${path}/`)) files.delete(key);
      for (const key of Array.from(folders)) if (key === path || key.startsWith(`${path}/`)) folders.delete(key);
      return {};
    },
    vantor_move_path: (args) => {
      const from = normal(args.fromPath);
      const to = normal(args.toPath);
      for (const key of Array.from(files.keys())) {
        if (key === from || key.startsWith(`${from}/`)) {
          files.set(to + key.slice(from.length), files.get(key)!);
          files.delete(key);
        }
      }
      for (const key of Array.from(folders)) {
        if (key === from || key.startsWith(`${from}/`)) {
          folders.add(to + key.slice(from.length));
          folders.delete(key);
        }
      }
      return to;
    },
    vantor_create_folder: (args) => {
      folders.add(normal(args.path));
      return null;
    },
    vantor_remove_empty_folder: (args) => {
      const path = normal(args.path);
      const holds = (key: string) => key.startsWith(`${path}/`);
      if (!folders.has(path) || Array.from(files.keys()).some(holds) || Array.from(folders).some(holds)) return false;
      folders.delete(path);
      return true;
    },
    vantor_build_file_tree: () => coreTreeAnswer(treeOf(files, folders)),
    vantor_record_workspace_mutation: (args) => {
      const mutation = (args.args as { mutation: LedgerEntry }).mutation;
      ledger.push({ ...mutation, status: 'applied' });
      return null;
    },
    vantor_list_workspace_mutations: () => ledger.filter((entry) => entry.status === 'applied'),
    vantor_get_latest_workspace_mutation: (args) => {
      const path = normal(args.path);
      // As the core's ledger: an undo is never the latest change to undo.
      const found = [...ledger]
        .reverse()
        .find((entry) => entry.status === 'applied' && entry.toolName !== 'workspace_undo' && entry.files.some((file) => normal(file.path) === path));
      return found ?? null;
    },
    vantor_mark_workspace_mutation_rolled_back: (args) => {
      const request = args.args as { mutationId: string; rollbackMutationId: string | null };
      const entry = ledger.find((item) => item.id === request.mutationId);
      if (entry) {
        entry.status = 'rolled_back';
        entry.rollbackMutationId = request.rollbackMutationId;
      }
      return null;
    },
  });
  return { shell, files, folders, ledger };
}
