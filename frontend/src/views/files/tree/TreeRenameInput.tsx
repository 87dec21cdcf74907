// The name field of a tree row being renamed: it opens focused with the name
// selected, commits on Enter or on leaving it, and stays open, marked, when
// the rename fails.
import { useEffect, useRef, useState } from 'react';

import type { DisplayNode } from './displayTree';
import { renameSelectionEnd } from './treeText';
import type { TreeHandlers } from './treeRowTypes';

export function RenameInput({ node, handlers }: { node: DisplayNode; handlers: TreeHandlers }) {
  const [value, setValue] = useState(node.name);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const settled = useRef(false);

  useEffect(() => {
    const element = input.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(0, renameSelectionEnd(node.name, node.kind === 'directory'));
  }, [node.name, node.kind]);

  const commit = async () => {
    if (settled.current || busy) return;
    const name = value.trim();
    if (!name || name === node.name) {
      settled.current = true;
      handlers.cancelRename();
      return;
    }
    setBusy(true);
    try {
      await handlers.commitRename(node.path, name);
      settled.current = true;
    } catch {
      setFailed(true);
      setBusy(false);
      requestAnimationFrame(() => input.current?.focus());
    }
  };
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <input
      ref={input}
      className={`tree-rename${failed ? ' tree-rename-failed' : ''}`}
      value={value}
      disabled={busy}
      aria-label="New name"
      spellCheck={false}
      onChange={(event) => {
        setValue(event.target.value);
        setFailed(false);
      }}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') void commit();
        if (event.key === 'Escape') {
          settled.current = true;
          handlers.cancelRename();
        }
      }}
      onBlur={() => void commit()}
      onClick={stop}
      onMouseDown={stop}
      onContextMenu={stop}
      onDragStart={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    />
  );
}
