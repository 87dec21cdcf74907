// Mounted once per window by the app shell: turns the core's file-system and
// index events, and the window's own file events, into changes of the
// workspace store. Renders nothing.
import { useEffect } from 'react';

import { invokeCore, isDesktopShell, listenGlobal, type Unlisten } from '../../core/bridge';
import { countHealthTick } from '../../core/sessionHealth';
import { windowViewStore } from '../../lanes/windowView';
import { symbolIndex } from '../../symbols/indexManager';
import { folderList } from '../changes/pathNames';
import { sameRoot } from '../paths';
import { refreshTabContent } from '../tabs';
import { useWorkspaceActions } from '../WorkspaceProvider';
import { getWorkspaceSnapshot, useWorkspaceSelector } from '../store';
import {
  actionOf,
  applyAgentWrites,
  applyAnnouncedChange,
  applyDiskBatch,
  changeRecordId,
  mergeAgentWrite,
  normalizeDiskChange,
  validDiffStats,
  type AgentWrite,
  type AnnouncedChange,
} from './applyChanges';
import { isAgentSource, isIgnoredPath, isInternalPath, workspacePathOf } from './pathRules';
import { isRecentWrite, markRecentWrite, takeUndoEcho } from './recentWrites';

const SYMBOL_INDEX_PARALLEL = 3;

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

function payloadObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}

export function DesktopWorkspaceSync() {
  const { setWorkspaceState, refreshTree } = useWorkspaceActions();
  const root = useWorkspaceSelector((s) => s.desktopWorkspace?.rootPath ?? '');

  useEffect(() => {
    let live = true;
    const frames = new Set<number>();
    const frame = (work: () => void) => {
      const id = requestAnimationFrame(() => {
        frames.delete(id);
        if (live) work();
      });
      frames.add(id);
    };

    // ---- index status, coalesced to one change per frame ----
    let appliedIndexStatus: string | null = null;
    let wantedIndexStatus: 'indexing' | 'ready' | null = null;
    let indexFrame = false;
    const setIndexStatus = (status: 'indexing' | 'ready') => {
      wantedIndexStatus = status;
      if (indexFrame) return;
      indexFrame = true;
      frame(() => {
        indexFrame = false;
        if (wantedIndexStatus && wantedIndexStatus !== appliedIndexStatus) {
          appliedIndexStatus = wantedIndexStatus;
          setWorkspaceState({ indexSource: 'native', indexStatus: wantedIndexStatus });
        }
      });
    };

    // ---- the symbol-index queue ----
    const symbolQueue = new Map<string, Record<string, unknown>>();
    let symbolFrame = false;
    const drainSymbols = () => {
      symbolFrame = false;
      let started = 0;
      for (const [path, change] of Array.from(symbolQueue.entries())) {
        if (started >= SYMBOL_INDEX_PARALLEL) break;
        symbolQueue.delete(path);
        dropFromSymbolIndex(path, change);
        started += 1;
      }
      if (symbolQueue.size > 0) requestSymbols();
      else setIndexStatus('ready');
    };
    const requestSymbols = () => {
      if (symbolFrame) return;
      symbolFrame = true;
      frame(drainSymbols);
    };
    const queueSymbols = (change: Record<string, unknown>) => {
      const path = text(change.newPath) || text(change.path) || '';
      if (!path || isIgnoredPath(path)) return;
      symbolQueue.set(path, change);
      setIndexStatus('indexing');
      requestSymbols();
    };

    // ---- disk changes from the core ----
    const pendingDisk = new Map<string, Record<string, unknown>>();
    let diskFrame = false;
    const flushDisk = () => {
      diskFrame = false;
      const changes = Array.from(pendingDisk.values()).map((change) => ({ ...change, source: change.source ?? 'desktop' }));
      pendingDisk.clear();
      if (changes.length === 0) return;
      window.dispatchEvent(new CustomEvent('vantor:desktop-tree-changed-batch', { detail: { changes } }));
      changes.forEach(queueSymbols);
    };
    const onDesktopFsChange = (payload: Record<string, unknown>) => {
      if (!live) return;
      countHealthTick('desktopFsEvent');
      const eventRoot = (text(payload.rootPath) ?? text(payload.root_path) ?? '').trim();
      if (!sameRoot(eventRoot, root)) return;
      const rawPath = text(payload.newPath) || text(payload.path) || '';
      const slashed = rawPath.replace(/\\/g, '/');
      const path = slashed ? (slashed.startsWith('/') ? slashed : `/${slashed}`) : '';
      if (!path || isIgnoredPath(path)) return;
      if (isAgentSource(payload.source)) {
        markRecentWrite(workspacePathOf(path, root));
        const before = text(payload.beforeContent) ?? text(payload.before_content);
        window.dispatchEvent(
          new CustomEvent('vantor:tree-changed', {
            detail: {
              action: text(payload.action) ?? 'change',
              path,
              rootPath: eventRoot,
              content: payload.content,
              beforeContent: before,
              originalContent: before,
              source: String(payload.source).toLowerCase() === 'agent' ? 'bot' : payload.source,
              diffStats: validDiffStats(payload.diffStats ?? payload.diff_stats),
              createdFolders: folderList(payload.createdFolders),
            },
          }),
        );
        return;
      }
      if (isRecentWrite(workspacePathOf(path, root))) return;
      pendingDisk.set(path, { ...payload, rootPath: eventRoot });
      if (!diskFrame) {
        diskFrame = true;
        frame(flushDisk);
      }
    };

    // The core reports the count after every file it indexes (tens of thousands in a large
    // folder); the store takes the latest count once a frame, so the window is not re-rendered
    // once per file while the index is built.
    let wantedProgress: { current: number; total: number } | null = null;
    let statusAtProgress: string | undefined;
    const flushProgress = () => {
      const progress = wantedProgress;
      wantedProgress = null;
      // The index may have answered (ready or failed) between the count and this frame: that stands.
      if (!progress || getWorkspaceSnapshot().indexStatus !== statusAtProgress) return;
      setWorkspaceState({ indexSource: 'native', indexStatus: 'indexing', indexProgress: progress });
    };
    const onIndexProgress = (payload: Record<string, unknown>) => {
      if (!live) return;
      const current = Number.isFinite(payload.current) ? Number(payload.current) : 0;
      const total = Number.isFinite(payload.total) ? Number(payload.total) : 0;
      if (total <= 0) return;
      if (wantedProgress === null) {
        statusAtProgress = getWorkspaceSnapshot().indexStatus;
        frame(flushProgress);
      }
      wantedProgress = { current, total };
    };

    // ---- the window's own events ----
    const onBatch = (event: Event) => {
      const detail = payloadObject((event as CustomEvent).detail);
      const list = Array.isArray(detail.changes) ? (detail.changes as Record<string, unknown>[]) : [];
      const state = getWorkspaceSnapshot();
      const base = state.desktopWorkspace?.rootPath ?? '';
      const changes = list.map((change) => normalizeDiskChange(payloadObject(change), base)).filter((c) => c !== null);
      if (changes.length === 0) return;
      setWorkspaceState((current) => applyDiskBatch(current, changes));
    };

    const pendingWrites = new Map<string, AgentWrite>();
    let writesFrame = false;
    const flushWrites = () => {
      writesFrame = false;
      const state = getWorkspaceSnapshot();
      const folder = state.desktopWorkspace?.rootPath ?? '';
      const writes = Array.from(pendingWrites.values())
        .map((write) => ({ ...write, path: workspacePathOf(write.path, folder) }))
        .filter((write) => !isInternalPath(write.path) && !isIgnoredPath(write.path));
      pendingWrites.clear();
      if (writes.length === 0) return;
      recordInLedger(writes, folder);
      const now = Date.now();
      let reread: string[] = [];
      setWorkspaceState((current) => {
        const outcome = applyAgentWrites(current, writes, now);
        reread = outcome.reread;
        return outcome.patch;
      });
      for (const path of reread) {
        invokeCore('vantor_read_file', { path, workspaceRootPath: folder }).then(
          (content) => {
            if (!live || typeof content !== 'string') return;
            setWorkspaceState((current) => ({
              openTabs: refreshTabContent(current.openTabs, path, content),
            }));
          },
          (error) => console.warn('[workspace] Failed to refresh open tab after thin bot write:', error),
        );
      }
    };

    const onTreeChanged = (event: Event) => {
      const detail = payloadObject((event as CustomEvent).detail);
      const rawPath = text(detail.path);
      if (!rawPath) return;
      const detailRoot = text(detail.rootPath)?.trim() ?? '';
      const state = getWorkspaceSnapshot();
      const openRoot = state.desktopWorkspace?.rootPath ?? '';
      if (detailRoot && openRoot && !sameRoot(detailRoot, openRoot)) return;
      const action = actionOf(detail.action);
      const source = text(detail.source);
      const change: AnnouncedChange = {
        action,
        path: rawPath,
        oldPath: text(detail.oldPath),
        newPath: text(detail.newPath),
        content: text(detail.content),
        beforeContent: text(detail.beforeContent),
        originalContent: text(detail.originalContent),
        source,
        diffStats: validDiffStats(detail.diffStats),
        internalWorkspaceBrain: detail.internalWorkspaceBrain === true,
        copyFolder: detail.copyFolder === true,
        fromDisk: detail.fromDisk === true,
        createdFolders: folderList(detail.createdFolders),
      };
      if ((action === 'add' || action === 'change') && (source === 'bot' || source === 'browser-command') && !change.internalWorkspaceBrain) {
        markRecentWrite(workspacePathOf(rawPath, openRoot));
        pendingWrites.set(rawPath, mergeAgentWrite(pendingWrites.get(rawPath), change));
        if (!writesFrame) {
          writesFrame = true;
          frame(flushWrites);
        }
        return;
      }
      const path = workspacePathOf(rawPath, openRoot);
      if (source !== 'desktop' && ['change', 'add', 'unlink', 'unlinkDir'].includes(action)) markRecentWrite(path);
      if (isInternalPath(path)) {
        if (!isIgnoredPath(path)) refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after internal change:', error));
        return;
      }
      if (source === undefined && takeUndoEcho(path)) {
        refreshTree().catch((error) => console.warn('[workspace] Failed to refresh tree after undo echo:', error));
        return;
      }
      const normalized: AnnouncedChange = {
        ...change,
        path,
        oldPath: change.oldPath ? workspacePathOf(change.oldPath, openRoot) : undefined,
        newPath: change.newPath ? workspacePathOf(change.newPath, openRoot) : undefined,
      };
      const now = Date.now();
      setWorkspaceState((current) => applyAnnouncedChange(current, normalized, now));
    };

    const pendingOriginals = new Map<string, string>();
    let originalsFrame = false;
    const onBeforeWrite = (event: Event) => {
      const detail = payloadObject((event as CustomEvent).detail);
      const path = text(detail.path);
      const original = text(detail.originalContent);
      if (!path || original === undefined) return;
      const workspacePath = workspacePathOf(path, getWorkspaceSnapshot().desktopWorkspace?.rootPath);
      if (isInternalPath(workspacePath) || pendingOriginals.has(workspacePath)) return;
      pendingOriginals.set(workspacePath, original);
      if (originalsFrame) return;
      originalsFrame = true;
      frame(() => {
        originalsFrame = false;
        const entries = Array.from(pendingOriginals.entries());
        pendingOriginals.clear();
        setWorkspaceState((current) => {
          const missing = entries.filter(([key]) => current.originalContentByPath[key] === undefined);
          if (missing.length === 0) return null;
          return { originalContentByPath: { ...current.originalContentByPath, ...Object.fromEntries(missing) } };
        });
      });
    };

    window.addEventListener('vantor:desktop-tree-changed-batch', onBatch);
    window.addEventListener('vantor:tree-changed', onTreeChanged);
    window.addEventListener('vantor:before-write', onBeforeWrite);

    const unlistens: Unlisten[] = [];
    const keep = (unlisten: Unlisten) => (live ? unlistens.push(unlisten) : unlisten());
    if (isDesktopShell() && root) {
      listenGlobal<Record<string, unknown>>('vantor://desktop-fs-change', (event) => onDesktopFsChange(payloadObject(event.payload))).then(
        keep,
        (error) => console.warn('[desktop] failed to subscribe to index deltas:', error),
      );
      listenGlobal<Record<string, unknown>>('vantor://workspace-index-progress', (event) => onIndexProgress(payloadObject(event.payload))).then(
        keep,
        (error) => console.warn('[desktop] failed to subscribe to index progress:', error),
      );
    }

    return () => {
      live = false;
      frames.forEach((id) => cancelAnimationFrame(id));
      window.removeEventListener('vantor:desktop-tree-changed-batch', onBatch);
      window.removeEventListener('vantor:tree-changed', onTreeChanged);
      window.removeEventListener('vantor:before-write', onBeforeWrite);
      unlistens.forEach((unlisten) => unlisten());
    };
  }, [root, setWorkspaceState, refreshTree]);

  return null;
}

/** A moved file leaves the symbol index under its old and its new path, a deleted one under its path. */
function dropFromSymbolIndex(path: string, change: Record<string, unknown>): void {
  const oldPath = text(change.oldPath) ?? '';
  if (oldPath && oldPath !== path) symbolIndex.applyDelta({ filePath: path, oldPath, symbols: [] });
  else if (change.action === 'unlink' || change.action === 'unlinkDir') symbolIndex.applyDelta({ filePath: path, symbols: [] });
}

/**
 * Writes whose text before and after are known and differ go into the
 * workspace's mutation ledger. The agent's own writes are left out: the core
 * records them when it applies them, and a second entry would make an undo
 * roll back the window's copy instead of the core's.
 */
function recordInLedger(writes: AgentWrite[], folder: string): void {
  if (!folder) return;
  const threadId = windowViewStore.get().deskChatId;
  const now = Date.now();
  for (const write of writes) {
    const before = write.beforeContent ?? write.originalContent;
    if (write.content === undefined || before === undefined || before === write.content) continue;
    if (write.source === 'bot') continue;
    const mutation = {
      id: changeRecordId(now),
      threadId,
      turnId: '',
      toolName: 'workspace_human',
      createdAt: new Date(now).toISOString(),
      summary: '',
      source: 'human',
      files: [{ path: write.path, operation: write.action === 'add' || write.action === 'addDir' ? 'add' : 'modify', beforeContent: before, afterContent: write.content }],
    };
    invokeCore('vantor_record_workspace_mutation', { folder, args: { mutation } }).catch((error) =>
      console.warn('[workspace-brain] Failed to record bot workspace mutation:', error),
    );
  }
}
