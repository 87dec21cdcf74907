// What this desktop tells the phone about itself every few seconds: that it is
// online, which desk and side chats with a folder are open, and the recently
// opened workspaces.
import { invokeCore, type CommandAnswer } from '../core/bridge';

export const MAX_RECENTS = 12;

export interface PresenceProject {
  id: string;
  chatId: string;
  name: string;
  path: string;
  windowLabel: string;
  kind: string;
  active: boolean;
  /** A turn runs in the chat now. */
  running: boolean;
  /** When the chat last changed (ms since the epoch; 0 when unknown). */
  updatedAt: number;
}

export interface PresenceRecent {
  name: string;
  path: string;
  openedAt: number;
}

export interface PresencePayload {
  online: true;
  linkStatus: 'desktop';
  source: 'desktop-app';
  syncStatus: 'ready';
  chatStatus: string;
  workerStatus: 'online';
  hellohelloAt: number;
  projects: PresenceProject[];
  recents: PresenceRecent[];
  updatedAt: number;
}

/** One chat as the core lists it. */
type ListedProject = CommandAnswer<'gateway_list_projects'>[number];
/** One recent workspace as the core lists it. */
type ListedWorkspace = CommandAnswer<'vantor_list_recent_workspaces'>[number];
const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The open chats that have both a folder and a chat id. */
export function presenceProjects(listed: readonly ListedProject[]): PresenceProject[] {
  return listed
    .filter((entry) => entry !== null && typeof entry === 'object' && text(entry.path) && text(entry.chatId))
    .map((entry) => ({
      id: text(entry.chatId),
      chatId: text(entry.chatId),
      name: text(entry.name),
      path: text(entry.path),
      windowLabel: text(entry.windowLabel),
      kind: text(entry.kind) || 'chat',
      active: entry.active === true,
      running: entry.running === true,
      updatedAt: typeof entry.updatedAt === 'number' && Number.isFinite(entry.updatedAt) ? entry.updatedAt : 0,
    }));
}

const lastSegment = (path: string) => path.split(/[\\/]+/).filter(Boolean).pop() ?? '';
const time = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The first recent workspaces that have a folder, at most twelve. */
export function presenceRecents(listed: readonly ListedWorkspace[]): PresenceRecent[] {
  return listed
    .filter((entry) => entry !== null && typeof entry === 'object' && text(entry.path))
    .slice(0, MAX_RECENTS)
    .map((entry) => {
      const path = text(entry.path);
      return {
        name: text(entry.name) || lastSegment(path) || 'Workspace',
        path,
        openedAt: time(entry.openedAt),
      };
    });
}

export function presencePayload(chatStatus: string, now: number, projects: PresenceProject[], recents: PresenceRecent[]): PresencePayload {
  return {
    online: true,
    linkStatus: 'desktop',
    source: 'desktop-app',
    syncStatus: 'ready',
    chatStatus: chatStatus || 'idle',
    workerStatus: 'online',
    hellohelloAt: now,
    projects,
    recents,
    updatedAt: now,
  };
}

/** The core's open chats; an empty list on failure. */
export function listProjects(): Promise<readonly ListedProject[]> {
  return invokeCore('gateway_list_projects').then(
    (answer) => (Array.isArray(answer) ? answer : []),
    () => [],
  );
}

function listRecents(): Promise<readonly ListedWorkspace[]> {
  return invokeCore('vantor_list_recent_workspaces').then(
    (answer) => (Array.isArray(answer) ? answer : []),
    () => [],
  );
}

/** Builds the presence and hands it to the core for the broker; resolves with what was sent. */
export async function sendPresence(chatStatus = 'idle', now = Date.now()): Promise<PresencePayload> {
  const [projects, recents] = await Promise.all([listProjects(), listRecents()]);
  const payload = presencePayload(chatStatus, now, presenceProjects(projects), presenceRecents(recents));
  await invokeCore('gateway_send_presence', { payload });
  return payload;
}
