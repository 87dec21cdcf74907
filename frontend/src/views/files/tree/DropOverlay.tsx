// The status over the tree while files are dragged in, moved or uploaded.
import { CheckIcon, WarnIcon } from '../icons';
import type { DropStatus } from './useTreeDrop';

export function DropOverlay({ drop }: { drop: DropStatus }) {
  if (!drop.active && drop.status === 'idle') return null;
  return (
    <div className={`drop-overlay drop-${drop.status}`} role="status">
      {drop.status === 'working' ? <span className="spinner" aria-hidden="true" /> : drop.status === 'error' ? <WarnIcon /> : <CheckIcon />}
      <span>{drop.message || (drop.active ? 'Drop files into workspace' : '')}</span>
    </div>
  );
}
