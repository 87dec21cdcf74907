// What an empty folder shows in place of rows: buttons that add its first
// folder or file.
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import type { NameDialogRequest } from './NameDialog';

export function EmptyFolderStage({ onAdd, actions }: { onAdd: (request: NameDialogRequest) => void; actions: ReturnType<typeof useWorkspaceActions> }) {
  return (
    <section className="empty-workspace" aria-label="No Files in Workspace">
      <h3>No Files in Workspace</h3>
      <div className="empty-workspace-actions">
        <button
          type="button"
          className="button"
          onClick={() =>
            onAdd({ title: 'Add Folder', label: 'Folder name', defaultValue: 'src', confirmLabel: 'Add Folder', onSubmit: (name) => actions.createFolder('/', name) })
          }
        >
          Add Folder
        </button>
        <button
          type="button"
          className="button"
          onClick={() =>
            onAdd({ title: 'Add File', label: 'File name', defaultValue: 'README.md', confirmLabel: 'Add File', onSubmit: (name) => actions.createFile('/', name) })
          }
        >
          Add File
        </button>
      </div>
    </section>
  );
}
