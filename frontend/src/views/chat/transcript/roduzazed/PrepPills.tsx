// The preparation progress of a group of preparation rows: the build and
// render checks as pills with their mark, chips and, on failure, the output.
import { memo } from 'react';

import type { Block } from '../blocks';
import { sameBlock } from '../BlockViews';
import { prepPills } from './prepPills';
import './roduzazed.css';

export const PrepPills = memo(
  function PrepPills({ block }: { block: Block }) {
    const pills = prepPills(block.items);
    if (pills.length === 0) return null;
    return (
      <div className="roduzazed-prep-group">
        {pills.map((pill) => (
          <div key={pill.kind} className="roduzazed-prep-pill" data-testid="roduzazed-prep-pill" data-kind={pill.kind} data-phase={pill.phase}>
            <span className="roduzazed-prep-kicker">Roduzazed</span>
            {pill.phase === 'running' ? <span className="roduzazed-prep-dot" aria-label="Running" /> : <span aria-hidden="true">{pill.mark}</span>}
            <span className="roduzazed-prep-label">{pill.label}</span>
            {pill.chips.map((chip) => (
              <span key={chip.text} className="roduzazed-prep-chip" data-state={chip.state}>
                {chip.text}
              </span>
            ))}
            {pill.detail && <pre className="roduzazed-prep-detail">{pill.detail}</pre>}
          </div>
        ))}
      </div>
    );
  },
  (a, b) => sameBlock(a.block, b.block),
);
