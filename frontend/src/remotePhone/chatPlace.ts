// Where the chat a phone has open stands on the desktop now: the desk chat
// of its window, a side chat, or no longer open there (the desk went on to
// another chat, or the side chat was closed). The desktop's presence says it
// as it comes; until one arrives, the kind the desktop named when the chat
// was opened stands.
import type { DesktopPresence } from '../tunnel/desktopRecords';
import type { OpenProject } from './openProject';

export type ChatPlace = 'desk' | 'side' | 'closed';

export function chatPlace(open: OpenProject, presence: DesktopPresence | null): ChatPlace {
  if (!presence?.live) return open.kind === 'side' ? 'side' : 'desk';
  const listed = presence.projects.find((project) => project.chatId === open.chatId);
  if (!listed) return 'closed';
  return listed.kind === 'side' ? 'side' : 'desk';
}

const PLACE_WORDS: Record<ChatPlace, string> = { desk: 'Desk', side: 'Side chat', closed: 'Not open on the desktop' };

/** The line above the thread: where the chat stands, then its folder's name. */
export const chatPlaceLine = (place: ChatPlace, folderName: string) => `${PLACE_WORDS[place]} · ${folderName}`;
