// One snippet in the panel: its text drawn as markdown, or the form that edits
// it; copy, edit, delete (after a question) and agent access.
import { Suspense, type RefObject } from 'react';

import { lazyPart } from '../../../core/lazyPart';
import type { Snippet } from '../../../snippets/snippetCommands';
import { detailHeading } from '../../../snippets/snippetText';
import { AgentSwitch } from './AgentSwitch';

const SnippetMarkdown = lazyPart(() => import('./SnippetMarkdown'));

export interface SnippetEditDraft {
  content: string;
  title: string;
}

export function SnippetDetailView({
  selected,
  editing,
  confirmOpen,
  edit,
  setEdit,
  copied,
  contentRef,
  onBack,
  onAskDelete,
  onFold,
  onDelete,
  onCancelDelete,
  onToggleAgent,
  onSave,
  onCopy,
  onEdit,
}: {
  selected: Snippet;
  editing: boolean;
  confirmOpen: boolean;
  edit: SnippetEditDraft;
  setEdit: (update: (draft: SnippetEditDraft) => SnippetEditDraft) => void;
  copied: boolean;
  contentRef: RefObject<HTMLDivElement>;
  onBack: () => void;
  onAskDelete: () => void;
  onFold: () => void;
  onDelete: () => void;
  onCancelDelete: () => void;
  onToggleAgent: (next: boolean) => void;
  onSave: () => void;
  onCopy: () => void;
  onEdit: () => void;
}) {
  return (
    <div className="snippets-view snippets-detail">
      <div className="snippets-head">
        <button type="button" className="snippets-icon-button" aria-label="Back to snippet list" onClick={() => onBack()}>
          ‹
        </button>
        <h3>{editing ? 'Edit snippet' : detailHeading(selected)}</h3>
        <button type="button" className="snippets-icon-button" aria-label="Delete snippet" onClick={() => onAskDelete()}>
          Delete
        </button>
        <button type="button" className="snippets-icon-button" aria-label="Collapse snippets" onClick={onFold}>
          ×
        </button>
      </div>
      {confirmOpen && (
        <div className="snippets-confirm" role="alertdialog" aria-label="Delete snippet?">
          <span>Delete snippet?</span>
          <button type="button" className="snippets-danger" onClick={() => onDelete()}>
            Delete
          </button>
          <button type="button" onClick={() => onCancelDelete()}>
            Cancel
          </button>
        </div>
      )}
      {editing ? (
        <>
          <input
            className="snippets-field"
            placeholder="Title (optional)"
            aria-label="Snippet title"
            autoFocus
            value={edit.title}
            onChange={(event) => setEdit((e) => ({ ...e, title: event.target.value }))}
          />
          <textarea
            className="snippets-field snippets-content"
            aria-label="Snippet content"
            value={edit.content}
            onChange={(event) => setEdit((e) => ({ ...e, content: event.target.value }))}
          />
          <AgentSwitch on={selected.agentVisible} onChange={onToggleAgent} />
          <button type="button" className="snippets-primary" disabled={!edit.content.trim()} onClick={() => onSave()}>
            Save changes
          </button>
        </>
      ) : (
        <>
          <div className="snippets-markdown" tabIndex={0} ref={contentRef}>
            <Suspense fallback={<pre>{selected.content}</pre>}>
              <SnippetMarkdown text={selected.content} />
            </Suspense>
          </div>
          <AgentSwitch on={selected.agentVisible} onChange={onToggleAgent} />
          <div className="snippets-actions">
            <button type="button" onClick={() => onCopy()}>
              {copied ? 'Copied' : 'Copy'}
            </button>
            <button type="button" onClick={() => onEdit()}>
              Edit
            </button>
          </div>
        </>
      )}
    </div>
  );
}
