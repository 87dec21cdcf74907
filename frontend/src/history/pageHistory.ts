// The page's one history database: all of its writes share this one queue.
import { createHistoryDatabase } from './historyDatabase';

export const pageHistory = createHistoryDatabase();
