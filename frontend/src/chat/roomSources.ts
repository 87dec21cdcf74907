// What the rooms read from the stores around them: the folders of a lane
// snapshot, the window's folder, a thread's turn count, and a chat's feed
// loaded from the brain store.
import { hydrateThreadFeed } from '../feed/threadFeeds';
import type { LaneSnapshot } from '../lanes/laneCommands';
import { loadBrainFeed } from '../threads/brainCommands';
import { getThreadState } from '../threads/threadStore';
import { workspaceStore } from '../workspace/store';

export function foldersOf(...snapshots: (LaneSnapshot | null)[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const snapshot of snapshots) {
    for (const binding of snapshot?.bindings ?? []) if (binding.main?.folder) out[binding.chatId] = binding.main.folder;
  }
  return out;
}

export const workspaceRoot = () => {
  const desktop = workspaceStore.get().desktopWorkspace;
  return desktop?.active ? desktop.rootPath.trim() : '';
};

export function threadTurnCount(id: string): number {
  const state = getThreadState();
  return state.threadIndex.find((entry) => entry.id === id)?.turnCount ?? 0;
}

export async function loadChatFeed(id: string): Promise<void> {
  let items: unknown[] = [];
  try {
    const answer = await loadBrainFeed(id);
    items = Array.isArray(answer) ? answer : [];
  } catch {
    items = [];
  }
  hydrateThreadFeed(id, items);
}
