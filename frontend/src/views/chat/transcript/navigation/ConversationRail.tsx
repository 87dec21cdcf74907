// The conversation rail beside a long feed: one notch per recent message,
// the one most in view marked, a preview on hover, a click to jump and a drag
// to scrub.
import { useEffect, useMemo, useRef, useState } from 'react';

import { isObject, text } from '../../../../feed/feedItem';
import type { Block } from '../blocks';
import { observeSizeNextFrame } from '../../../common/observeSize';

export const RAIL_NOTCHES = 13;
/** The assistant's name, as the window's header shows it. */
export const ASSISTANT_NAME = 'Quorvex';

export function senderOf(block: Block): string {
  if (block.role === 'user') return 'You';
  if (block.role === 'system') return 'System';
  if (block.role === 'roduzazed' || block.role === 'roduzazed_prep') return 'Roduzazed';
  return ASSISTANT_NAME;
}

/** The preview of a block: its first item's summary or content without markdown, at most 100 characters. */
export function notchPreview(block: Block): string {
  const item = block.items.find((entry) => entry.type !== 'tool' && text(entry.content)) ?? block.items[0];
  const session = isObject(item?.metadata?.roduzazedSession) ? (item!.metadata!.roduzazedSession as Record<string, unknown>) : {};
  const raw = (text((item as { summary?: unknown } | undefined)?.summary) || text(session.summary) || text(item?.content)).slice(0, 120);
  const cleaned = raw
    .replace(/```[\s\S]*?(```|$)/g, ' ')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/[*_`#>~|]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return cleaned.length > 100 ? `${cleaned.slice(0, 100)}…` : cleaned;
}

/** A notch's magnification: a Gaussian of its distance (in notches) from the pointer, plus the active bonus. */
export function notchScale(index: number, pointer: number | null, active: boolean): number {
  const base = pointer === null ? 0 : 0.7 * Math.exp(-((index - pointer) ** 2) / (2 * 1.4 * 1.4));
  return 1 + base + (active ? 0.3 : 0);
}

/** The newest RAIL_NOTCHES blocks that get a notch, oldest first (read from the end: a long chat's earlier blocks are not walked). */
export function notchBlocks(blocks: readonly Block[]): Block[] {
  const out: Block[] = [];
  for (let index = blocks.length - 1; index >= 0 && out.length < RAIL_NOTCHES; index -= 1) if (blocks[index].role !== 'roduzazed_prep') out.push(blocks[index]);
  return out.reverse();
}

export function ConversationRail({ blocks, container, elements }: { blocks: readonly Block[]; container: React.RefObject<HTMLElement | null>; elements: React.MutableRefObject<Map<string, HTMLElement>> }) {
  const notches = useMemo(() => notchBlocks(blocks), [blocks]);
  const [overflows, setOverflows] = useState(false);
  const [active, setActive] = useState('');
  const [hovered, setHovered] = useState<number | null>(null);
  const [pointer, setPointer] = useState<number | null>(null);
  const rail = useRef<HTMLDivElement | null>(null);
  const drag = useRef<{ y: number; moved: boolean } | null>(null);
  const ids = notches.map((block) => block.id).join('|');

  useEffect(() => {
    const box = container.current;
    if (!box) return undefined;
    const check = () => setOverflows(box.scrollHeight - box.clientHeight > 4);
    check();
    return observeSizeNextFrame([box, box.firstElementChild], check);
  }, [container, ids]);

  useEffect(() => {
    const box = container.current;
    if (!box || typeof IntersectionObserver !== 'function') return undefined;
    const ratios = new Map<string, number>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) ratios.set((entry.target as HTMLElement).dataset.blockId ?? '', entry.intersectionRatio);
        let best = '';
        let bestRatio = 0;
        for (const [id, ratio] of ratios) if (ratio > bestRatio) [best, bestRatio] = [id, ratio];
        if (best) setActive(best);
      },
      { root: box, threshold: [0.2, 0.4, 0.6, 0.8, 1] },
    );
    for (const id of ids.split('|')) {
      const element = elements.current.get(id);
      if (element) observer.observe(element);
    }
    return () => observer.disconnect();
  }, [container, elements, ids]);

  if (!overflows || notches.length === 0) return null;

  const jump = (block: Block) => {
    const element = elements.current.get(block.id);
    element?.scrollIntoView({ behavior: 'smooth', block: 'center' });
  };
  const notchAt = (clientY: number) => {
    const box = rail.current?.getBoundingClientRect();
    if (!box || box.height === 0) return null;
    return ((clientY - box.top) / box.height) * notches.length - 0.5;
  };

  return (
    <div
      ref={rail}
      className="conversation-rail"
      role="navigation"
      aria-label="Conversation messages"
      onPointerMove={(event) => {
        setPointer(notchAt(event.clientY));
        if (drag.current && Math.abs(event.clientY - drag.current.y) > 4) {
          drag.current.moved = true;
          const box = container.current;
          const railBox = rail.current?.getBoundingClientRect();
          if (box && railBox) box.scrollTop = ((event.clientY - railBox.top) / railBox.height) * (box.scrollHeight - box.clientHeight);
        }
      }}
      onPointerLeave={() => setPointer(null)}
      onPointerDown={(event) => {
        drag.current = { y: event.clientY, moved: false };
      }}
      onPointerUp={() => {
        setTimeout(() => (drag.current = null), 0);
      }}
    >
      {notches.map((block, index) => (
        <button
          key={block.id}
          type="button"
          className={`rail-notch${block.id === active ? ' rail-notch-active' : ''}`}
          aria-label={`Jump to message from ${senderOf(block)}`}
          style={{ transform: `scaleX(${notchScale(index, pointer, block.id === active)})` }}
          onMouseEnter={() => setHovered(index)}
          onMouseLeave={() => setHovered(null)}
          onClick={() => {
            if (drag.current?.moved) return;
            jump(block);
          }}
        >
          {hovered === index && (
            <span className="rail-preview">
              <strong>{senderOf(block)}</strong> {notchPreview(block)}
            </span>
          )}
        </button>
      ))}
    </div>
  );
}
