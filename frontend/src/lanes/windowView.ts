// This window's lane view, mirrored from the core: the layout ("classic", or
// "columns" for split view), the split-view columns, the desk chat and the
// seated side chats. Replaced only when it differs; the first read or
// subscription starts listening to the core's view events.
import { isDesktopShell, listenGlobal, listenWindow, type CommandAnswer } from '../core/bridge';
import { readWindowViewChange, type WindowViewChange } from '../core/pageRecords.generated';
import { createStore, useStoreSelector } from '../core/store';
import { ownViewReader } from './ownView';

/** The lanes as this window sees them, as the core answers a snapshot or a split-view command. */
export type LaneViewAnswer = CommandAnswer<'vantor_chat_lane_snapshot'>;

export interface WindowView {
  readonly layout: 'classic' | 'columns';
  readonly columns: readonly string[];
  readonly deskChatId: string;
  readonly seatedSide: readonly string[];
}

export const DEFAULT_WINDOW_VIEW: WindowView = Object.freeze({ layout: 'classic', columns: [], deskChatId: '', seatedSide: [] });

export const windowViewStore = createStore<WindowView>(DEFAULT_WINDOW_VIEW);

type Raw = Record<string, unknown> | null | undefined;

const asRecord = (value: unknown): Raw =>
  value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

function ids(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.map((entry) => (typeof entry === 'string' ? entry.trim() : '')).filter((id) => id !== '');
}

const first = (...values: unknown[]) => values.find((value) => value !== undefined && value !== null);

/**
 * The view an event payload and a snapshot (or column-command answer) give,
 * field by field: the payload first, the snapshot second.
 */
export function readWindowView(payloadValue: WindowViewChange | null, snapshotValue: LaneViewAnswer | null): WindowView {
  const payload = asRecord(payloadValue) ? payloadValue : null;
  const snapshot = asRecord(snapshotValue) ? snapshotValue : null;
  const layoutText = first(payload?.layout, snapshot?.layout);
  const layout = typeof layoutText === 'string' && layoutText.trim().toLowerCase() === 'columns' ? 'columns' : 'classic';
  const columns = ids(first(payload?.columns, snapshot?.columns));
  const deskText = first(payload?.deskChatId, asRecord(snapshot?.desk)?.deskChatId);
  const seatedSide = ids(first(payload?.seatedSide, snapshot?.seatedSide));
  return Object.freeze({ layout, columns, deskChatId: typeof deskText === 'string' ? deskText.trim() : '', seatedSide });
}

export function sameWindowView(a: WindowView, b: WindowView): boolean {
  return (
    a.layout === b.layout &&
    a.deskChatId === b.deskChatId &&
    a.columns.join('\u0000') === b.columns.join('\u0000') &&
    a.seatedSide.join('\u0000') === b.seatedSide.join('\u0000')
  );
}

/** Replaces the stored view when the new one differs. */
export function applyWindowView(next: WindowView): void {
  if (!sameWindowView(windowViewStore.get(), next)) windowViewStore.publish(next);
}

let listening = false;
let viewEvents = 0;

/** How many view events the core has sent so far: a command's answer older than the latest event is stale. */
export const windowViewEventCount = () => viewEvents;

function startListening(): void {
  if (listening || !isDesktopShell()) return;
  listening = true;
  const readOwnView = ownViewReader();
  const onView = (event: { payload: unknown }) => {
    viewEvents += 1;
    const announced = readWindowView(readWindowViewChange(event.payload), null);
    if (sameWindowView(windowViewStore.get(), announced)) return;
    // The view of this window or of another one: this window takes its own, as the core answers it.
    void readOwnView().then((view) => {
      if (view) applyWindowView(readWindowView(null, view));
    });
  };
  listenWindow('vantor://window-view-changed', onView).catch(() => {});
  listenGlobal('vantor://window-view-changed', onView).catch(() => {});
}

/** The current view (starts the listener on first use). */
export function getWindowView(): WindowView {
  startListening();
  return windowViewStore.get();
}

/** Subscribes; the listener is called at once with the current view. */
export function subscribeWindowView(listener: (view: WindowView) => void): () => void {
  startListening();
  listener(windowViewStore.get());
  return windowViewStore.subscribe(() => listener(windowViewStore.get()));
}

/** Reads the core's snapshot into the view; outside the shell resets to the default. */
export async function refreshWindowView(readSnapshot: () => Promise<LaneViewAnswer | null>): Promise<WindowView> {
  startListening();
  if (!isDesktopShell()) {
    applyWindowView(DEFAULT_WINDOW_VIEW);
    return windowViewStore.get();
  }
  const snapshot = await readSnapshot();
  if (snapshot) applyWindowView(readWindowView(null, snapshot));
  return windowViewStore.get();
}

export function useWindowView(): WindowView {
  startListening();
  return useStoreSelector(windowViewStore, (view) => view);
}

export const useIsSplitView = () => {
  startListening();
  return useStoreSelector(windowViewStore, (view) => view.layout === 'columns');
};

/** Forgets the listener state (tests start each case afresh). */
export function resetWindowViewForTests(): void {
  listening = false;
  windowViewStore.seed(DEFAULT_WINDOW_VIEW);
}
