// The state of the side chats seated in this window, and the pure steps that
// change it: applying the core's list of seated chats, pinning and focusing a
// room, and deriving the room records the views show.

export interface RoduzazedRoomInfo {
  jobId: string;
  threadIdB: string;
  outcomeIntent: string;
  projectFolder: string;
  status: string;
  hasSeal: boolean;
}

export interface RoomsState {
  readonly openRoomIds: readonly string[];
  readonly folders: Readonly<Record<string, string>>;
  readonly minimized: ReadonlySet<string>;
  readonly focusedId: string | null;
  readonly titleOverrides: Readonly<Record<string, string>>;
  readonly roduzazed: Readonly<Record<string, RoduzazedRoomInfo>>;
  readonly error: string;
  readonly menuOpen: boolean;
  readonly handoffLandId: string | null;
}

export const EMPTY_ROOMS: RoomsState = {
  openRoomIds: [],
  folders: {},
  minimized: new Set(),
  focusedId: null,
  titleOverrides: {},
  roduzazed: {},
  error: '',
  menuOpen: false,
  handoffLandId: null,
};

export const SIDE_CHAT_TITLE = 'Side chat';

export interface Room {
  id: string;
  title: string;
  updatedAt: string | null;
  minimized: boolean;
  isGenerating: boolean;
  folder: string;
  folderLabel: string;
  folderBound: boolean;
  roduzazedJobId: string;
  roduzazedThreadIdB: string;
  roduzazedOutcomeIntent: string;
  roduzazedStatus: string;
  roduzazedPaused: boolean;
  roduzazedLive: boolean;
  roduzazedSettled: boolean;
}

/** Trimmed, non-empty, first occurrence kept. */
export function normalizeIds(ids: readonly unknown[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of ids) {
    const id = typeof entry === 'string' ? entry.trim() : '';
    if (!id || seen.has(id)) continue;
    seen.add(id);
    out.push(id);
  }
  return out;
}

function without<T>(map: Readonly<Record<string, T>>, ids: Iterable<string>): Record<string, T> {
  const out = { ...map };
  for (const id of ids) delete out[id];
  return out;
}

export interface ApplyResult {
  state: RoomsState;
  added: string[];
  removed: string[];
}

/**
 * Installs the core's list of seated side chats. On a cold apply (start-up)
 * a restored room floats again when its floating-window entry says it was
 * floating, and starts docked otherwise; on any other apply a room stays
 * docked when it was, or when its floating-window entry says so.
 */
export function applyOpenRooms(
  state: RoomsState,
  ids: readonly unknown[],
  folders: Readonly<Record<string, string>>,
  options: { cold?: boolean; dockedIds?: ReadonlySet<string>; floatingIds?: ReadonlySet<string> } = {},
): ApplyResult {
  const list = normalizeIds(ids);
  const before = new Set(state.openRoomIds);
  const after = new Set(list);
  const removed = state.openRoomIds.filter((id) => !after.has(id));
  const added = list.filter((id) => !before.has(id));

  const nextFolders = without(state.folders, removed);
  for (const [id, folder] of Object.entries(folders)) {
    const value = typeof folder === 'string' ? folder.trim() : '';
    if (value && nextFolders[id] !== value) nextFolders[id] = value;
  }

  let minimized: Set<string>;
  if (options.cold) {
    minimized = list.length > 0 ? new Set(list.filter((id) => options.floatingIds?.has(id) !== true)) : new Set(state.minimized);
  } else {
    minimized = new Set(list.filter((id) => state.minimized.has(id) || options.dockedIds?.has(id) === true));
  }

  return {
    state: {
      ...state,
      openRoomIds: list,
      folders: nextFolders,
      minimized,
      focusedId: state.focusedId && after.has(state.focusedId) ? state.focusedId : null,
      roduzazed: without(state.roduzazed, removed),
      titleOverrides: without(state.titleOverrides, removed),
    },
    added,
    removed,
  };
}

/** Docks the room in the rail and drops the focus when it was this room. */
export function pinRoom(state: RoomsState, id: string): RoomsState {
  const minimized = new Set(state.minimized);
  minimized.add(id);
  return { ...state, minimized, focusedId: state.focusedId === id ? null : state.focusedId };
}

/** Floats the room and gives it the focus. */
export function focusRoom(state: RoomsState, id: string): RoomsState {
  const minimized = new Set(state.minimized);
  minimized.delete(id);
  return { ...state, minimized, focusedId: id };
}

/** The last segment of a folder path (either slash), else the folder, else ''. */
export function folderLabelOf(folder: string): string {
  const parts = folder.split(/[\\/]/).filter((part) => part !== '');
  return parts.length > 0 ? parts[parts.length - 1] : folder;
}

/** The title a room shows. */
export function roomTitle(input: { roduzazed: boolean; override?: string; threadTitle?: string }): string {
  if (input.roduzazed) return 'Roduzazed';
  const chosen = (input.override !== undefined ? input.override : (input.threadTitle ?? '')).trim();
  if (!chosen || chosen === 'New Chat' || chosen === 'New Thread') return SIDE_CHAT_TITLE;
  return chosen;
}

const LIVE = new Set(['running', 'queued', 'starting', 'pausing']);
const SETTLED = new Set(['done', 'failed', 'blocked', 'cancelled', 'released']);

export interface RoomInputs {
  generating: ReadonlySet<string>;
  /** The thread's title and `updatedAt` as the thread store knows them. */
  threadOf(id: string): { title?: string; updatedAt?: string | null } | null;
  /** The Roduzazed run the room carries, given what it noted when seated; the note itself without one. */
  runOf?(id: string, noted: RoduzazedRoomInfo | undefined): RoduzazedRoomInfo | undefined;
}

export function deriveRooms(state: RoomsState, inputs: RoomInputs): Room[] {
  return state.openRoomIds.map((id) => {
    const info = inputs.runOf ? inputs.runOf(id, state.roduzazed[id]) : state.roduzazed[id];
    const thread = inputs.threadOf(id);
    const folder = state.folders[id] ?? '';
    const status = info?.status ?? '';
    const live = info !== undefined && LIVE.has(status);
    return {
      id,
      title: roomTitle({ roduzazed: info !== undefined, override: state.titleOverrides[id], threadTitle: thread?.title }),
      updatedAt: thread?.updatedAt ?? null,
      minimized: state.minimized.has(id),
      isGenerating: inputs.generating.has(id) || live,
      folder,
      folderLabel: folder ? folderLabelOf(folder) : '',
      folderBound: folder !== '',
      roduzazedJobId: info?.jobId ?? '',
      roduzazedThreadIdB: info?.threadIdB ?? '',
      roduzazedOutcomeIntent: info?.outcomeIntent ?? '',
      roduzazedStatus: status,
      roduzazedPaused: status === 'paused',
      roduzazedLive: live,
      roduzazedSettled: SETTLED.has(status),
    };
  });
}

export function floatingRooms(rooms: readonly Room[]): Room[] {
  return rooms.filter((room) => !room.minimized);
}

export function focusedRoom(rooms: readonly Room[], focusedId: string | null): Room | null {
  return rooms.find((room) => room.id === focusedId && !room.minimized) ?? null;
}

/** The earlier stored form of the seated list: {ids: [...]}; anything unreadable counts as none. */
export function legacyRoomIds(stored: unknown): string[] {
  if (!stored || typeof stored !== 'object') return [];
  const ids = (stored as { ids?: unknown }).ids;
  return Array.isArray(ids) ? normalizeIds(ids) : [];
}
