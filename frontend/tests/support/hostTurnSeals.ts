// A turn's seal as the core writes it: every key its record requires, the rest as the test gives them.
import type { HostTurnSeal } from '../../src/core/pageRecords.generated';

type SealFields = Partial<HostTurnSeal> & Pick<HostTurnSeal, 'threadId' | 'status'>;

/** A usage of no tokens, as the core writes one. */
export const NO_USAGE = { prompt_tokens: 0, completion_tokens: 0, total_tokens: 0, cached_tokens: 0, cost: 0 } as const;

/** The core's seal of a window turn in `threadId` (its chat id the same), with `fields` over it. */
export function coreSeal(fields: SealFields): HostTurnSeal {
  return {
    jobId: '',
    chatId: fields.threadId,
    mode: 'human',
    roduzazedDriven: false,
    windowLabel: 'main',
    sessionId: '',
    aggregateUsage: NO_USAGE,
    ...fields,
  };
}
