// Drag and drop in the tree: rows dragged to another folder move (the
// selection with them), files dragged in from outside upload their text files,
// and the status of either shows over the tree for a moment.
import { useCallback, useMemo, useState, type DragEvent, type MutableRefObject } from 'react';

import { failureText } from '../../../core/bridge';
import { parentOf, reducePathList } from '../../../workspace/changes/pathNames';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { isBrainPath, type DisplayNode } from './displayTree';
import { toggleExpansion, type Expansion } from './flatRows';
import { TREE_PATHS_TYPE, TREE_PATH_TYPE, filesWord, isAcceptedUpload } from './uploadFilter';

export const DROP_RESET_MS = 2200;

export interface DropStatus {
  active: boolean;
  status: 'idle' | 'working' | 'done' | 'error';
  message: string;
}

const idleDrop: DropStatus = { active: false, status: 'idle', message: '' };

function isTreeMove(types: readonly string[]): boolean {
  return types.includes(TREE_PATHS_TYPE) || types.includes(TREE_PATH_TYPE);
}

function readAsText(file: File): Promise<string> {
  return file.text().catch(() => {
    throw new Error(`Could not read ${file.name || 'dropped file'}.`);
  });
}

export interface TreeDropHandlers {
  dragStart(event: DragEvent, node: DisplayNode): void;
  dragOver(event: DragEvent): void;
  drop(event: DragEvent, node: DisplayNode | null): void;
}

export function useTreeDrop(
  actions: ReturnType<typeof useWorkspaceActions>,
  selectionNow: MutableRefObject<{ selection: ReadonlySet<string> }>,
  setSelection: (selection: ReadonlySet<string>) => void,
  setExpansion: (change: (e: Expansion) => Expansion) => void,
) {
  const [drop, setDrop] = useState<DropStatus>(idleDrop);

  const setDropFor = useCallback((next: DropStatus, reset: boolean) => {
    setDrop(next);
    if (reset) window.setTimeout(() => setDrop((d) => (d.status === next.status && d.message === next.message ? { ...d, status: 'idle', message: '' } : d)), DROP_RESET_MS);
  }, []);

  const moveTo = useCallback(
    async (paths: string[], target: string) => {
      setDrop({ active: false, status: 'working', message: paths.length === 1 ? 'Moving item...' : `Moving ${paths.length} items...` });
      try {
        if (paths.length === 1) await actions.moveEntry(paths[0], target);
        else await actions.moveEntries(paths, target);
        setDropFor({ active: false, status: 'done', message: paths.length === 1 ? 'Moved item.' : `Moved ${paths.length} items.` }, true);
        setSelection(new Set());
      } catch (error) {
        setDropFor({ active: false, status: 'error', message: failureText(error, 'Could not move item.') }, true);
      }
    },
    [actions, setDropFor],
  );

  const upload = useCallback(
    async (list: File[], target: string) => {
      const accepted = list.filter((file) => isAcceptedUpload({ name: file.name, size: file.size, type: file.type }));
      if (accepted.length === 0) {
        setDropFor({ active: false, status: 'error', message: 'No supported text files found.' }, true);
        return;
      }
      setDrop({ active: false, status: 'working', message: `Uploading ${filesWord(accepted.length)}...` });
      try {
        const files = await Promise.all(
          accepted.map(async (file) => ({ name: file.name || 'untitled.txt', content: await readAsText(file), type: file.type || 'text/plain', size: file.size })),
        );
        const written = await actions.uploadFilesToWorkspace(target, files);
        setDropFor({ active: false, status: 'done', message: `Uploaded ${filesWord(written.length)}.` }, true);
      } catch (error) {
        setDropFor({ active: false, status: 'error', message: failureText(error, 'Could not upload dropped files.') }, true);
      }
    },
    [actions, setDropFor],
  );

  const leave = useCallback(() => setDrop((d) => ({ ...d, active: false })), []);
  const handlers = useMemo<TreeDropHandlers>(
    () => ({
      dragStart(event: DragEvent, node) {
        if (isBrainPath(node.path)) {
          event.preventDefault();
          return;
        }
        const now = selectionNow.current;
        let paths = [node.path];
        if (now.selection.has(node.path) && now.selection.size > 1) {
          paths = reducePathList(Array.from(now.selection)).filter((path) => !isBrainPath(path));
          if (paths.length === 0) {
            event.preventDefault();
            return;
          }
        }
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData(TREE_PATHS_TYPE, JSON.stringify(paths));
        event.dataTransfer.setData(TREE_PATH_TYPE, paths[0]);
        event.dataTransfer.setData('text/plain', paths.join('\n'));
      },
      dragOver(event: DragEvent) {
        const types = Array.from(event.dataTransfer.types);
        const move = isTreeMove(types);
        if (!move && !types.includes('Files')) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = move ? 'move' : 'copy';
        setDrop((d) => (d.active ? d : { ...d, active: true, message: move ? 'Drop to move' : d.status === 'idle' ? '' : d.message }));
      },
      drop(event: DragEvent, node) {
        const types = Array.from(event.dataTransfer.types);
        const move = isTreeMove(types);
        if (!move && !types.includes('Files')) return;
        event.preventDefault();
        event.stopPropagation();
        setDrop((d) => ({ ...d, active: false }));
        let target = '/';
        if (node?.kind === 'directory') {
          target = node.path;
          setExpansion((e) => toggleExpansion(e, node.path, node.path.split('/').length - 2, true));
        } else if (node) {
          target = parentOf(node.path);
        }
        if (move) {
          let paths: string[] = [];
          try {
            const raw = event.dataTransfer.getData(TREE_PATHS_TYPE);
            paths = raw ? (JSON.parse(raw) as string[]) : [event.dataTransfer.getData(TREE_PATH_TYPE)];
          } catch {
            paths = [event.dataTransfer.getData(TREE_PATH_TYPE)];
          }
          const list = reducePathList(paths.filter((path) => typeof path === 'string'));
          if (list.length > 0) void moveTo(list, target);
          return;
        }
        void upload(Array.from(event.dataTransfer.files), target);
      },
    }),
    [moveTo, upload, selectionNow, setSelection, setExpansion],
  );
  return { drop, leave, handlers };
}
