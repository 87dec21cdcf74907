// Project find's results: the files whose name matches (with how many more
// there are), and in the desktop the lines of the files that hold the text,
// under a caption each, or a note that says why there are none yet. The rows
// are numbered names first, then lines, as the keys move over them.
import type { RefObject } from 'react';

import type { FileTreeNode } from '../../../workspace/types';
import type { ContentHit } from './findLanes';
import { FindHitRow, FindNameRow } from './FindRows';
import type { ContentState } from './useContentHits';

export function FindResults({
  listRef,
  settled,
  contentLane,
  names,
  contentState,
  hits,
  selected,
  onHover,
  onChoose,
}: {
  listRef: RefObject<HTMLDivElement>;
  settled: string;
  contentLane: boolean;
  names: { shown: FileTreeNode[]; total: number };
  contentState: ContentState;
  hits: ContentHit[];
  selected: number;
  onHover: (at: number) => void;
  onChoose: (at: number) => void;
}) {
  const quoted = `"${settled.trim()}"`;
  const firstHit = names.shown.length;
  return (
    <div className="find-results" ref={listRef}>
      {contentLane ? <h4 className="find-caption">Name</h4> : null}
      {!settled.trim() ? (
        <p className="find-note">Type to filter the workspace file tree by name.</p>
      ) : names.shown.length === 0 ? (
        <p className="find-note">No files match {quoted}</p>
      ) : (
        names.shown.map((node, at) => <FindNameRow key={node.path} node={node} at={at} selected={at === selected} onHover={() => onHover(at)} onChoose={() => onChoose(at)} />)
      )}
      {names.total > names.shown.length && (
        <p className="find-note">
          Showing {names.shown.length} of {names.total} matches — refine the name.
        </p>
      )}
      {contentLane && (
        <>
          <h4 className="find-caption">Content</h4>
          {contentState === 'indexing' && <p className="find-note">Indexing…</p>}
          {contentState === 'need_query' && <p className="find-note">Type to search file contents.</p>}
          {contentState === 'searching' && <p className="find-note">Searching…</p>}
          {contentState === 'empty' && <p className="find-note">No content matches {quoted}</p>}
          {contentState === 'results' &&
            hits.map((hit, i) => {
              const at = firstHit + i;
              return <FindHitRow key={hit.id} hit={hit} at={at} selected={at === selected} onHover={() => onHover(at)} onChoose={() => onChoose(at)} />;
            })}
        </>
      )}
    </div>
  );
}
