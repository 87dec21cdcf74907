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

/** `hear` runs for what another tab on the copy named `copyName` told. */
export function openCopyChannel(copyName: string, hear: (news: CopyNews) => void): CopyChannel {
  if (typeof BroadcastChannel !== 'function') return NOBODY;
  const channel = new BroadcastChannel(`quorvex-copy:${copyName}`);
  channel.onmessage = (event: MessageEvent) => {
    const news = (event.data as { news?: unknown } | null)?.news;
    if (news === 'record' || news === 'committed') hear(news);
  };
  return {
    tell(news) {
      channel.postMessage({ news });
    },
    close() {
      channel.close();
    },
  };
}
