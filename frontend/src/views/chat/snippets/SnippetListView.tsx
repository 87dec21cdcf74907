// The list face of the snippets panel: the search field and the stashed
// snippets it finds, each row opening its detail, copying it or (on a right
// click) its menu.
import type { MouseEvent as ReactMouseEvent } from 'react';

import type { Snippet } from '../../../snippets/snippetCommands';
import { emptyListTexts, rowPreview, rowTitle } from '../../../snippets/snippetText';
import { SearchField } from '../../common/SearchField';

export function SnippetListView({
  list,
  loading,
  query,
  setQuery,
  copiedId,
  onCreate,
  onFold,
  onOpen,
  onMenu,
  onCopy,
}: {
  list: readonly Snippet[];
  loading: boolean;
  query: string;
  setQuery: (query: string) => void;
  copiedId: string | null;
  onCreate: () => void;
  onFold: () => void;
  onOpen: (snippet: Snippet) => void;
  onMenu: (event: ReactMouseEvent, snippet: Snippet) => void;
  onCopy: (snippet: Snippet) => void;
}) {
  const empty = emptyListTexts(query);
  return (
    <div className="snippets-view snippets-list-view">
      <div className="snippets-head">
        <h3>
          Snippets{list.length > 0 && <span className="snippets-count">{list.length}</span>}
        </h3>
        <button type="button" className="snippets-icon-button" aria-label="Add snippet" title="Add snippet" onClick={onCreate}>
          +
        </button>
        <button type="button" className="snippets-icon-button" aria-label="Collapse snippets" onClick={onFold}>
          ×
        </button>
      </div>
      <SearchField className="snippets-field snippets-search" placeholder="Search stashed snippets" label="Search stashed snippets" value={query} onChange={setQuery} />
      {loading && list.length === 0 ? (
        <p className="snippets-empty">Reading snippets…</p>
      ) : list.length === 0 ? (
        <div className="snippets-empty">
          <p>{empty.text}</p>
          {empty.hint && <p className="snippets-hint">{empty.hint}</p>}
        </div>
      ) : (
        <ul className="snippets-list">
          {list.map((snippet) => (
            <li
              key={snippet.id}
              className="snippets-row"
              data-snippet-id={snippet.id}
              onClick={() => onOpen(snippet)}
              onContextMenu={(event: ReactMouseEvent) => {
                event.preventDefault();
                onMenu(event, snippet);
              }}
            >
              <div className="snippets-row-text">
                <span className="snippets-row-title">{rowTitle(snippet)}</span>
                <span className="snippets-row-preview">{rowPreview(snippet)}</span>
                {!snippet.agentVisible && <span className="snippets-hidden-mark">Hidden from agent</span>}
              </div>
              <button
                type="button"
                className="snippets-icon-button"
                aria-label="Copy snippet"
                onClick={(event) => {
                  event.stopPropagation();
                  onCopy(snippet);
                }}
              >
                {copiedId === snippet.id ? 'Copied' : 'Copy'}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
