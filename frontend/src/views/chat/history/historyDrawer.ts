// The page-wide flag of the chat history drawer.
import { createStore, useStoreSelector } from '../../../core/store';

export const historyDrawerStore = createStore<boolean>(false);

export const useHistoryDrawerOpen = () => useStoreSelector(historyDrawerStore, (open) => open);
export const setHistoryDrawerOpen = (open: boolean) => historyDrawerStore.publish(open);
export const toggleHistoryDrawer = () => historyDrawerStore.publish(!historyDrawerStore.get());
