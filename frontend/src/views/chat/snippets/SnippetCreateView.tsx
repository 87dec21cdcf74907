// The form for a new snippet: its content, an optional title and whether the
// agent may read it.
import { AgentSwitch } from './AgentSwitch';

export interface SnippetDraft {
  content: string;
  title: string;
  agent: boolean;
}

export function SnippetCreateView({
  compose,
  setCompose,
  busy,
  adding,
  added,
  onBack,
  onAdd,
}: {
  compose: SnippetDraft;
  setCompose: (update: (draft: SnippetDraft) => SnippetDraft) => void;
  busy: boolean;
  adding: boolean;
  added: boolean;
  onBack: () => void;
  onAdd: () => void;
}) {
  return (
    <div className="snippets-view snippets-create">
      <div className="snippets-head">
        <button type="button" className="snippets-icon-button" aria-label="Back to snippets" onClick={() => !busy && onBack()}>
          ‹
        </button>
        <h3>New snippet</h3>
      </div>
      <textarea
        className="snippets-field snippets-content"
        placeholder="Paste or write what you want to keep"
        aria-label="Snippet content"
        autoFocus
        value={compose.content}
        onChange={(event) => setCompose((c) => ({ ...c, content: event.target.value }))}
      />
      <input
        className="snippets-field"
        placeholder="Title (optional)"
        aria-label="Snippet title"
        value={compose.title}
        onChange={(event) => setCompose((c) => ({ ...c, title: event.target.value }))}
      />
      <AgentSwitch on={compose.agent} onChange={(agent) => setCompose((c) => ({ ...c, agent }))} />
      <button type="button" className="snippets-primary" disabled={busy || !compose.content.trim()} onClick={() => onAdd()}>
        {adding ? 'Adding…' : added ? 'Added' : 'Add to stash'}
      </button>
    </div>
  );
}
