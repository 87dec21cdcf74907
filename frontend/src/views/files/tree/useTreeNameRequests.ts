// The tree's name dialogs for a new file and a new folder.
import { useCallback } from 'react';

import { getWorkspaceSnapshot } from '../../../workspace/store';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { NameDialogRequest } from './NameDialog';
import { proposedNewFileName } from './newFileName';

export function useTreeNameRequests(actions: ReturnType<typeof useWorkspaceActions>, setNameDialog: (request: NameDialogRequest | null) => void) {
  const askName = useCallback((request: NameDialogRequest) => setNameDialog(request), []);
  const newFile = useCallback(
    (folder: string) =>
      askName({
        title: 'New File',
        label: 'File name',
        defaultValue: proposedNewFileName(getWorkspaceSnapshot().fileTree),
        confirmLabel: 'Create File',
        onSubmit: (name) => actions.createFile(folder, name),
      }),
    [actions, askName],
  );
  const newFolder = useCallback(
    (folder: string) =>
      askName({ title: 'New Folder', label: 'Folder name', defaultValue: 'new-folder', confirmLabel: 'Create Folder', onSubmit: (name) => actions.createFolder(folder, name) }),
    [actions, askName],
  );
  return { askName, newFile, newFolder };
}
