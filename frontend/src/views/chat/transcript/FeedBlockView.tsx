// One block of the transcript; drawn again only when its own props change, so
// the history stays as it is while a reply streams.
import { memo, useCallback, type ReactNode } from 'react';

import { AssistantBlock, sameBlock, SystemMessage, UserMessage } from './BlockViews';
import type { Block } from './blocks';
import { PrepPills } from './roduzazed/PrepPills';

export interface BlockViewProps {
  block: Block;
  /** The newest block of the running turn's tail. */
  active: boolean;
  /** A block of the running turn's tail. */
  live: boolean;
  /** The run's model (the active block only). */
  runModel: string;
  register(id: string, element: HTMLElement | null): void;
}

export const BlockView = memo(
  function BlockView({ block, active, live, runModel, register }: BlockViewProps) {
    const ref = useCallback((element: HTMLDivElement | null) => register(block.id, element), [block.id, register]);
    let body: ReactNode;
    if (block.role === 'user') body = <UserMessage block={block} />;
    else if (block.role === 'system') body = <SystemMessage block={block} />;
    else if (block.role === 'roduzazed_prep') body = <PrepPills block={block} />;
    else body = <AssistantBlock block={block} active={active} live={live} runModel={runModel} adornment={block.liveAdornment?.item ?? null} />;
    if (!body) return null;
    return (
      <div ref={ref} className="feed-block" data-block-id={block.id} data-role={block.role}>
        {body}
      </div>
    );
  },
  (a, b) => a.active === b.active && a.live === b.live && a.runModel === b.runModel && a.register === b.register && sameBlock(a.block, b.block),
);
