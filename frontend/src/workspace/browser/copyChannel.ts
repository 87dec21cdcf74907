// Tabs of the page on one working copy (one folder) share its change record:
// a tab that writes the kept record or commits the copy tells the others on
// a channel named by the copy's directory, and they read the kept record
// again. Without BroadcastChannel (an old browser) each tab is on its own.
export type CopyNews = 'record' | 'committed';

export interface CopyChannel {
  /** Tells the other tabs on the copy what changed. */
  tell(news: CopyNews): void;
  close(): void;
}

const NOBODY: CopyChannel = { tell() {}, close() {} };

/**
 * `hear` runs for what another tab on the copy named `copyName` told; `tab` names this tab (the same for all the
 * channels it opens), so that what an earlier channel of its own told, still on its way, is not heard as another's.
 */
export function openCopyChannel(copyName: string, tab: string, hear: (news: CopyNews) => void): CopyChannel {
  if (typeof BroadcastChannel !== 'function') return NOBODY;
  const channel = new BroadcastChannel(`quorvex-copy:${copyName}`);
  channel.onmessage = (event: MessageEvent) => {
    const data = event.data as { news?: unknown; tab?: unknown } | null;
    if (data?.tab === tab) return;
    if (data?.news === 'record' || data?.news === 'committed') hear(data.news);
  };
  return {
    tell(news) {
      channel.postMessage({ news, tab });
    },
    close() {
      channel.close();
    },
  };
}
