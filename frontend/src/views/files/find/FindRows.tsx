// The rows of project find's results: a file found by its name, and a line
// of a file that holds the text.
import type { FileTreeNode } from '../../../workspace/types';
import { FileIcon } from '../icons';
import { lineLabel, type ContentHit } from './findLanes';

interface RowProps {
  at: number;
  selected: boolean;
  onHover: () => void;
  onChoose: () => void;
}

export function FindNameRow({ node, at, selected, onHover, onChoose }: RowProps & { node: FileTreeNode }) {
  const relative = node.path.replace(/^\//, '');
  return (
    <button type="button" data-index={at} className={`find-row${selected ? ' find-row-selected' : ''}`} onMouseEnter={() => onHover()} onClick={() => onChoose()}>
      <FileIcon />
      <span className="find-name">{node.name}</span>
      {relative !== node.name && <span className="find-path">{relative}</span>}
    </button>
  );
}

export function FindHitRow({ hit, at, selected, onHover, onChoose }: RowProps & { hit: ContentHit }) {
  const relative = hit.path.replace(/^\//, '');
  return (
    <button type="button" data-index={at} className={`find-row find-hit${selected ? ' find-row-selected' : ''}`} onMouseEnter={() => onHover()} onClick={() => onChoose()}>
      <FileIcon />
      <span className="find-name">{hit.name}</span>
      {lineLabel(hit) && <span className="find-line">{lineLabel(hit)}</span>}
      {relative !== hit.name && <span className="find-path">{relative}</span>}
      {hit.preview && <span className="find-preview">{hit.preview}</span>}
    </button>
  );
}
