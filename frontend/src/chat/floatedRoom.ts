// The pure steps of floating a chat into a room: the state once an existing
// chat floats (its folder, and its Roduzazed job when it has one), and the
// core's "side chat opened" event read into plain values.
import type { RoomsState } from './roomsState';
import type { FloatExisting } from './sideChatRooms';
import { readOpenLanesChange, readSideChatOpenedEvent } from '../core/pageRecords.generated';

/** The rooms' state with the chat's folder and, for a Roduzazed room, its job. */
export function withFloatedChat(s: RoomsState, id: string, folder: string, input: FloatExisting): RoomsState {
  let next = folder ? { ...s, folders: { ...s.folders, [id]: folder } } : s;
  if (input.roduzazedJobId) {
    const known = next.roduzazed[id];
    next = {
      ...next,
      roduzazed: {
        ...next.roduzazed,
        [id]: {
          jobId: input.roduzazedJobId,
          threadIdB: input.roduzazedThreadIdB ?? known?.threadIdB ?? '',
          outcomeIntent: known?.outcomeIntent ?? '',
          projectFolder: folder || known?.projectFolder || '',
          status: (input.roduzazedStatus ?? '').toLowerCase() || known?.status || '',
          hasSeal: known?.hasSeal ?? false,
        },
      },
    };
  }
  return next;
}

export interface SideChatOpened {
  id: string;
  /** The window's own asks float and take focus; an outside party's are placed. */
  mine: boolean;
  folder: string;
  /** The window's seated side chats after the opening, when they are known. */
  seated: readonly string[] | null;
}

/** The core's "side chat opened" event read into plain values; null when it is not one. */
export function readSideChatOpened(payloadValue: unknown): SideChatOpened | null {
  const payload = readSideChatOpenedEvent(payloadValue);
  if (!payload) return null;
  return { id: payload.threadId.trim(), mine: payload.openedBy !== 'peer', folder: payload.folder.trim(), seated: payload.seatedSide };
}

export interface OpenLanesChanged {
  windowLabel: string;
  /** The window's seated side chats after the change. */
  seatedSide: string[];
}

/** The core's "open lanes changed" event read into plain values; null when it carries no list. */
export function readOpenLanesChanged(payloadValue: unknown): OpenLanesChanged | null {
  const payload = readOpenLanesChange(payloadValue);
  if (!payload) return null;
  return { windowLabel: payload.windowLabel.trim(), seatedSide: payload.seatedSide.map((id) => id.trim()).filter((id) => id !== '') };
}
