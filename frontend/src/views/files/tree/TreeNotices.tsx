// The tree's notices under its header: why an open action did nothing, and
// what hiding a path leaves in git's history; each dismissed by hand.
export function TreeNotices({
  openFailure,
  onDismissFailure,
  hiddenNotice,
  onDismissHidden,
}: {
  openFailure: string;
  onDismissFailure: () => void;
  hiddenNotice: string;
  onDismissHidden: () => void;
}) {
  return (
    <>
      {openFailure && (
        <div className="tree-notice" role="alert" data-testid="open-action-failure">
          <span>{openFailure}</span>
          <button type="button" onClick={() => onDismissFailure()}>
            Dismiss
          </button>
        </div>
      )}
      {hiddenNotice && (
        <div className="tree-notice" role="status" data-testid="hidden-history-notice">
          <span>{hiddenNotice}</span>
          <button type="button" onClick={() => onDismissHidden()}>
            Dismiss
          </button>
        </div>
      )}
    </>
  );
}
