// What the side-chat views see of the rooms: the record and operations the
// provider offers, and the hooks that read them.
import { createContext, useContext } from 'react';

import type { LaneBinding } from '../lanes/laneCommands';
import type { Room } from './roomsState';

export const ROOMS_OUTSIDE = 'useSideChatRooms must be used within SideChatRoomsProvider';

export interface FloatExisting {
  threadId: string;
  folder?: string;
  focus?: boolean;
  roduzazedJobId?: string;
  roduzazedThreadIdB?: string;
  roduzazedStatus?: string;
}

export interface SideChatRooms {
  enabled: boolean;
  menuOpen: boolean;
  setMenuOpen(open: boolean): void;
  rooms: Room[];
  floatingRooms: Room[];
  openRoomIds: readonly string[];
  isSideRoomOpen(id: string): boolean;
  focusedRoom: Room | null;
  focusedId: string | null;
  error: string;
  handoffLandId: string | null;
  openSideChat(mode?: 'new' | 'fork', sourceChatId?: string): Promise<string | null>;
  floatExistingChat(input: FloatExisting): Promise<string | null>;
  attachSideChatFolder(chatId: string, folder: string, isWritable?: boolean): Promise<LaneBinding['attached'] | null>;
  adoptSideChatFolder(chatId: string, folder?: string): Promise<LaneBinding | null>;
  detachSideChatFolder(chatId: string, folder: string): Promise<LaneBinding['attached'] | null>;
  pinSideChat(id: string): void;
  focusSideChat(id: string): void;
  archiveSideChat(id: string): Promise<void>;
  deleteSideChat(id: string): Promise<void>;
  renameSideChat(id: string, title: string): Promise<void>;
  promoteSideChat(id: string): Promise<void>;
  forkSideChatToFolder(id: string): Promise<string | null>;
  sendSideMessage(id: string, text: string, images?: unknown[]): Promise<void>;
  stopSideGeneration(id: string): Promise<void>;
  openMainChat(): Promise<void>;
  releaseSideChat(id: string, options?: { destroyFeed?: boolean }): Promise<void>;
}

/** The operations of the rooms, without the state they read. */
export type RoomOperations = Omit<SideChatRooms, 'rooms' | 'floatingRooms' | 'focusedRoom' | 'menuOpen' | 'openRoomIds' | 'focusedId' | 'error' | 'handoffLandId' | 'enabled'>;

export const RoomsContext = createContext<SideChatRooms | null>(null);

export function useSideChatRooms(): SideChatRooms {
  const rooms = useContext(RoomsContext);
  if (!rooms) throw new Error(ROOMS_OUTSIDE);
  return rooms;
}

export function useOptionalSideChatRooms(): SideChatRooms | null {
  return useContext(RoomsContext);
}
