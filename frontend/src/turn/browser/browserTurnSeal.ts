// The seal the browser edition's own turn writes when it ends (its model runs in the page, so no core
// seals it): the chat and turn, how it ended, its reply, its model and what all its calls used.
import type { TokenUsage } from '../../core/pageRecords.generated';

export interface BrowserTurnSeal {
  readonly edition: 'browser';
  readonly threadId: string;
  readonly turnId: string;
  readonly status: 'turn_complete' | 'cancelled' | 'failed';
  readonly assistantText: string;
  /** A failed turn's error; '' for a turn that completed or stopped. */
  readonly error: string;
  /** Why a stop the user did not ask for happened (the folder changed under the turn); null otherwise. */
  readonly stopReason: string | null;
  readonly model: string;
  readonly usage: TokenUsage;
}
