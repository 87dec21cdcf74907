// Uploading files into a folder of the workspace: each written file is
// recorded as added or modified, so that undo brings back what was there.
import { buildChangeRecord } from '../changes/changeRecord';
import { childPath, normalizeEntryPath } from '../changes/pathNames';
import { readWorkspaceFile, writeWorkspaceFile } from '../fileOps';
import { baseName } from '../paths';
import { findNode } from '../sync/tree';
import type { ChangeMeta, ChangeRecord } from '../types';
import type { WorkspaceActionContext } from './context';
import { hasOpenWorkspace, isProtectedPath, nowIso, recordInLedger, withoutKey } from './support';

export interface UploadFile {
  name: string;
  content?: string | null;
}

interface WrittenUpload {
  path: string;
  before: string;
  after: string;
  operation: 'add' | 'modify';
}

export function createUploads(ctx: WorkspaceActionContext, reload: (what: string) => Promise<unknown>) {
  /** Writes each file under the folder; gives what was written, with the text it replaced. */
  async function writeUploads(folder: string, files: readonly UploadFile[]): Promise<WrittenUpload[]> {
    const written: WrittenUpload[] = [];
    for (const file of files) {
      const name = baseName(String(file?.name ?? '').replace(/\\/g, '/'));
      if (!name) continue;
      const path = childPath(folder, name);
      if (isProtectedPath(path)) continue;
      const existing = findNode(ctx.getState().fileTree, path);
      let before = '';
      let operation: 'add' | 'modify' = 'add';
      if (existing?.kind === 'file') {
        before = await readWorkspaceFile(ctx.getState(), path);
        operation = 'modify';
      }
      const after = file.content ?? '';
      await writeWorkspaceFile(ctx.getState(), path, after);
      written.push({ path, before, after, operation });
    }
    return written;
  }

  return async function uploadFilesToWorkspace(target: string = '/', files: readonly UploadFile[] = []): Promise<string[]> {
    const state = ctx.getState();
    if (!hasOpenWorkspace(state) || files.length === 0) return [];
    const folder = normalizeEntryPath(target || '/');
    if (isProtectedPath(folder)) return [];
    const written = await writeUploads(folder, files);
    const now = Date.now();
    const records: ChangeRecord[] = [];
    const metas: [string, ChangeMeta | null][] = [];
    for (const entry of written) {
      const record = buildChangeRecord(entry.path, entry.operation, 'human', entry.before, entry.after, now);
      if (record) {
        records.push(record);
        recordInLedger(ctx.getState(), record, 'workspace_upload_file');
        metas.push([
          entry.path,
          { status: entry.operation === 'add' ? 'added' : 'modified', lastModifiedBy: 'human', lastModifiedAt: nowIso(now), diffStats: record.diffStats, rollbackable: true },
        ]);
      } else {
        metas.push([entry.path, null]);
      }
    }
    ctx.setState((s) => {
      const originals = { ...s.originalContentByPath };
      let changeMetaByPath = s.changeMetaByPath;
      for (const entry of written) if (originals[entry.path] === undefined) originals[entry.path] = entry.before;
      for (const [path, meta] of metas) changeMetaByPath = meta ? { ...changeMetaByPath, [path]: meta } : withoutKey(changeMetaByPath, path);
      return { originalContentByPath: originals, changeMetaByPath, changeHistory: [...records.reverse(), ...s.changeHistory] };
    });
    await reload('upload');
    return written.map((entry) => entry.path);
  };
}
