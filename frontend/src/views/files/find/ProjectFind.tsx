// Project find: Ctrl/Cmd+F (or the tree's find button) opens a dialog that finds files by name in the
// store's tree and, in the desktop, the lines of the files that hold the text (ProjectFindDialog.tsx, loaded
// when it first opens); Escape closes it, and so does the folder closing.
import { useEffect, useRef, useState } from 'react';

import { lazyPartInPlace } from '../../../core/lazyPart';
import { hasOpenWorkspace } from '../../../workspace/actions/support';
import { useWorkspaceSelector } from '../../../workspace/store';
import { useFindShortcut } from './useFindShortcut';

const ProjectFindDialog = lazyPartInPlace(() => import('./ProjectFindDialog').then((module) => ({ default: module.ProjectFindDialog })));

export function ProjectFind() {
  const workspaceOpen = useWorkspaceSelector(hasOpenWorkspace);
  const [open, setOpen] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const openRef = useRef(open);
  openRef.current = open;
  const canOpen = useRef(workspaceOpen);
  canOpen.current = workspaceOpen;

  // Ctrl/Cmd+F and the tree's find button open it (its field focused); Escape closes it. The dialog's
  // query and rows start afresh at each opening, as it mounts.
  useFindShortcut(canOpen, openRef, input, () => undefined, setOpen);

  useEffect(() => {
    if (!workspaceOpen && open) setOpen(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [workspaceOpen]);

  if (!open) return null;
  return <ProjectFindDialog input={input} onClose={() => setOpen(false)} />;
}
