// What a chat without content shows: its folder, a greeting, and how to begin.
import type { ReactNode } from 'react';

export function FeedEmptyState({
  root,
  workspaceName,
  laneForm,
  emptyAction,
  folderOpen = Boolean(root),
}: {
  root: string;
  workspaceName: string;
  laneForm: boolean;
  emptyAction?: ReactNode;
  /** The chat works in a folder: no hint to open one. */
  folderOpen?: boolean;
}) {
  return (
    <div className="feed-empty" data-testid="feed-empty">
      {(root || workspaceName) && (
        <div className="feed-folder-chip">
          <span className="feed-folder-label">Folder</span>
          <span className="feed-folder-name">{workspaceName}</span>
        </div>
      )}
      {!laneForm && <p className="feed-empty-title">This is the start of a great coding session</p>}
      {!folderOpen && (
        <p className="feed-empty-hint">
          Open a folder/project on your machine and send
          <br />
          your first instruction when you are ready...
        </p>
      )}
      {emptyAction}
    </div>
  );
}
