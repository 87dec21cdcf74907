// The folded snippets panel: a small card that expands the panel, with a
// button for a new snippet.
export function SnippetsCard({ onExpand, onCreate }: { onExpand: () => void; onCreate: () => void }) {
  return (
    <div
      className="snippets-card"
      role="button"
      tabIndex={0}
      onClick={() => onExpand()}
      onKeyDown={(event) => (event.key === 'Enter' || event.key === ' ') && onExpand()}
    >
      <span className="snippets-card-heading">Snippets</span>
      <button
        type="button"
        className="snippets-add"
        aria-label="Add snippet"
        title="Add snippet"
        onClick={(event) => {
          event.stopPropagation();
          onCreate();
        }}
      >
        +
      </button>
    </div>
  );
}
