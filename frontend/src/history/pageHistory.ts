// The page's one history: its chats in record files, the earlier version's
// history file read once and kept for the mutation ledger; all of its writes
// share one queue.
import { createHistoryDatabase } from './historyDatabase';
import { createRecordStore } from './recordStore';

export const pageHistory = createRecordStore({ legacy: createHistoryDatabase() });
