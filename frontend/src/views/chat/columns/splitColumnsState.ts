// The split view's own state as one value: the columns' widths (equal again
// whenever the number of columns changes), the chats a user chose to run
// without a folder, and why the last "Add chat" failed.
import { equalWidths } from './columnWidths';

export interface SplitColumnsState {
  widths: number[];
  chatOnly: ReadonlySet<string>;
  error: string;
}

export type SplitColumnsAction =
  /** The window view's columns changed: widths stay only while their number does. */
  | { type: 'columnsChanged'; count: number }
  /** A divider moved. */
  | { type: 'resized'; widths: number[] }
  /** A column's chat goes on without a folder. */
  | { type: 'chatOnly'; chatId: string }
  | { type: 'addStarted' }
  | { type: 'addFailed'; error: string };

export const firstSplitColumns = (count: number): SplitColumnsState => ({ widths: equalWidths(count), chatOnly: new Set(), error: '' });

export function splitColumnsReducer(state: SplitColumnsState, action: SplitColumnsAction): SplitColumnsState {
  switch (action.type) {
    case 'columnsChanged':
      return state.widths.length === action.count ? state : { ...state, widths: equalWidths(action.count) };
    case 'resized':
      return { ...state, widths: action.widths };
    case 'chatOnly':
      return { ...state, chatOnly: new Set(state.chatOnly).add(action.chatId) };
    case 'addStarted':
      return state.error === '' ? state : { ...state, error: '' };
    case 'addFailed':
      return { ...state, error: action.error };
  }
}
