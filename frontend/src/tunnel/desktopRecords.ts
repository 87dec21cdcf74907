// The desktop as the phone sees it, read from outside JSON into typed
// records: the registry's device list and the desktop's presence (its open
// desk and side chats, its recent folders).
import { isObject, text } from './brokerProtocol';

export interface RegisteredDesktop {
  tunnelId: string;
  name: string;
  platform: string;
  online: boolean;
  projectCount: number;
  seenAt: number;
}

export interface DesktopProject {
  chatId: string;
  name: string;
  path: string;
  windowLabel: string;
  kind: string;
  active: boolean;
  /** A turn runs in the chat now. */
  running: boolean;
  updatedAt: number;
}

export interface RecentFolder {
  name: string;
  path: string;
  openedAt: number;
}

export interface DesktopPresence {
  online: boolean;
  chatStatus: string;
  projects: DesktopProject[];
  recents: RecentFolder[];
  updatedAt: number;
  /** Heard from the desktop on this connection, not the registry's last lists. */
  live?: boolean;
}

const number = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const lastSegment = (path: string): string => path.replace(/[\\/]+$/, '').split(/[\\/]/).pop() ?? '';

/** A folder as the desktop names it beside a chat: its own name, never the path it lies under. */
export const folderNameOf = (path: string): string => lastSegment(path.trim()) || 'Workspace';

/** The registry's answer as desktops, online ones first, each tunnel once. */
export function readDesktopList(answer: unknown): RegisteredDesktop[] {
  const list = isObject(answer) && Array.isArray(answer.tunnels) ? answer.tunnels : Array.isArray(answer) ? answer : [];
  const seen = new Set<string>();
  const out: RegisteredDesktop[] = [];
  for (const entry of list) {
    if (!isObject(entry)) continue;
    const tunnelId = text(entry.tunnelId);
    if (!tunnelId || seen.has(tunnelId)) continue;
    seen.add(tunnelId);
    const online = entry.online === true || text(entry.status) === 'active';
    out.push({
      tunnelId,
      name: text(entry.displayName) || text(entry.cwdName) || 'Desktop',
      platform: text(entry.platform),
      online,
      projectCount: Array.isArray(entry.projects) ? entry.projects.length : 0,
      seenAt: number(entry.hellohelloAt),
    });
  }
  return out.sort((a, b) => Number(b.online) - Number(a.online));
}

export function readPresence(payload: unknown): DesktopPresence | null {
  if (!isObject(payload)) return null;
  const projects: DesktopProject[] = [];
  for (const entry of Array.isArray(payload.projects) ? payload.projects : []) {
    if (!isObject(entry)) continue;
    const chatId = text(entry.chatId) || text(entry.id);
    const path = text(entry.path);
    if (!chatId || !path) continue;
    projects.push({
      chatId,
      name: text(entry.name) || lastSegment(path) || 'Workspace',
      path,
      windowLabel: text(entry.windowLabel),
      kind: text(entry.kind) || 'chat',
      active: entry.active === true,
      running: entry.running === true,
      updatedAt: number(entry.updatedAt),
    });
  }
  const recents: RecentFolder[] = [];
  for (const entry of Array.isArray(payload.recents) ? payload.recents : []) {
    if (!isObject(entry)) continue;
    const path = text(entry.path);
    if (!path) continue;
    recents.push({ name: text(entry.name) || lastSegment(path) || 'Workspace', path, openedAt: number(entry.openedAt) });
  }
  return {
    online: payload.online !== false,
    chatStatus: text(payload.chatStatus) || 'idle',
    projects,
    recents,
    updatedAt: number(payload.updatedAt),
  };
}
