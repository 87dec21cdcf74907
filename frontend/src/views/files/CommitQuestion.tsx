// The page's own question before Commit to Disk writes over files changed on
// disk: what it replaces, "Cancel" or "Commit anyway".
import { commitReplacesNotice } from '../../workspace/changedOnDisk';

export const COMMIT_QUESTION_TITLE = 'Commit to Disk';
export const COMMIT_ANYWAY = 'Commit anyway';

export interface CommitQuestionRequest {
  /** The paths the commit would write over. */
  replacing: readonly string[];
  answer(commit: boolean): void;
}

export function CommitQuestion({ request }: { request: CommitQuestionRequest }) {
  const cancel = () => request.answer(false);
  return (
    <div
      className="modal-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) cancel();
      }}
    >
      <div
        className="name-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-label={COMMIT_QUESTION_TITLE}
        data-testid="commit-question"
        onKeyDown={(event) => {
          if (event.key === 'Escape') cancel();
        }}
      >
        <h3>{COMMIT_QUESTION_TITLE}</h3>
        <p className="commit-question-text">{commitReplacesNotice(request.replacing)}</p>
        <div className="name-dialog-actions">
          <button type="button" className="button" onClick={cancel}>
            Cancel
          </button>
          <button type="button" className="button button-danger" autoFocus onClick={() => request.answer(true)}>
            {COMMIT_ANYWAY}
          </button>
        </div>
      </div>
    </div>
  );
}
