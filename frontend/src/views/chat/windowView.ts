// This window's chat-lane view as the shell needs it: whether the chat area
// shows split-view columns, and the chat now shown (the desk chat). The
// chat-lane views keep it in step with the core.
import { createStore, useStoreSelector } from '../../core/store';

export interface WindowView {
  layout: 'single' | 'columns';
  /** The desk chat's id ("" until a chat is seated). */
  activeChatId: string;
}

export const windowViewStore = createStore<WindowView>({ layout: 'single', activeChatId: '' });

export const useIsSplitView = () => useStoreSelector(windowViewStore, (view) => view.layout === 'columns');
