// The row above the drawn blocks that draws the earlier page of them.
import { loadEarlierLabel } from './blocks';

export function LoadEarlierRow({ hidden, loading, onLoad }: { hidden: number; loading: boolean; onLoad(): void }) {
  return (
    <div className="feed-load-earlier">
      {loading ? (
        <span className="feed-loading" role="status">
          <span className="tool-pulse" /> Loading earlier messages…
        </span>
      ) : (
        <button type="button" onClick={onLoad}>
          {loadEarlierLabel(hidden)}
        </button>
      )}
    </div>
  );
}
