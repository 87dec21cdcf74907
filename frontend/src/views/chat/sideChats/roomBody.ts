// The body a side chat room that carries a Roduzazed job shows instead of its
// chat: given by the shell, which knows the run view; without one the room
// shows its chat.
import { createContext, type ComponentType } from 'react';

import type { Room } from '../../../chat/roomsState';

export type RoduzazedRoomBody = ComponentType<{ room: Room }>;

export const RoduzazedRoomBodyContext = createContext<RoduzazedRoomBody | null>(null);
