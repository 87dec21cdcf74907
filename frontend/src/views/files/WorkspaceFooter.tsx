// The browser edition's line under the files pane: the workspace mode, how
// its changes stand against the disk, and the commit or review they need.
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';
import { CommitQuestion } from './CommitQuestion';
import { useWorkspaceCommit } from './useWorkspaceCommit';
import { MARK_REVIEWED_CONFIRMATION, workspaceFooterModel, workspaceSyncInput, type WorkspaceFooterModel } from './workspaceSync';

export interface WorkspaceFooterViewProps {
  model: WorkspaceFooterModel;
  error?: string | null;
  onCommit(): void;
  onMarkReviewed(): void;
}

export function WorkspaceFooterView({ model, error = null, onCommit, onMarkReviewed }: WorkspaceFooterViewProps) {
  return (
    <footer className="workspace-footer" data-testid="workspace-footer">
      <span className="workspace-footer-mode">{model.mode}</span>
      <span className="workspace-footer-sync" data-tone={model.tone}>
        <span className="workspace-footer-dot" aria-hidden="true" />
        {model.sync}
      </span>
      {error && (
        <span className="workspace-footer-error" role="alert" title={error}>
          {error}
        </span>
      )}
      <span className="workspace-footer-actions">
        {model.canCommit && (
          <button type="button" className="chrome-button" title="Write browser workspace changes to local disk" disabled={model.committing} onClick={onCommit}>
            Commit
          </button>
        )}
        {model.canMarkReviewed && (
          <button type="button" className="chrome-button" onClick={onMarkReviewed}>
            Mark reviewed
          </button>
        )}
      </span>
    </footer>
  );
}

/** The footer over the workspace store; `yolo` is the window's approval mode. */
export function WorkspaceFooter({ yolo }: { yolo: boolean }) {
  const { dismissChanges } = useWorkspaceActions();
  const input = useWorkspaceSelector((s) => workspaceSyncInput(s, yolo), [yolo]);
  const { commit, error, question } = useWorkspaceCommit();
  const model = workspaceFooterModel(input);
  if (!model) return null;
  const markReviewed = () => {
    if (window.confirm(MARK_REVIEWED_CONFIRMATION)) dismissChanges();
  };
  return (
    <>
      <WorkspaceFooterView model={model} error={error} onCommit={commit} onMarkReviewed={markReviewed} />
      {question && <CommitQuestion request={question} />}
    </>
  );
}

export default WorkspaceFooter;
