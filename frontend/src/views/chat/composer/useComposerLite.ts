// The composer's Roduzazed Lite state: whether it offers a takeover or
// interjects into the chat's live Lite job, the briefing flag (which only
// holds while a takeover is offered), and the chat's YOLO while Lite has it.
import { useEffect, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useLiveLiteJob } from '../../../roduzazed/jobStore';
import { liteYolo } from './composerLite';
import { liteModeOf, type LiteMode } from './liteComposer';

export interface ComposerLite {
  mode: LiteMode;
  /** The chat's live Lite job, in interject mode. */
  liveJobId: string | null;
  briefing: boolean;
  setBriefing: (on: boolean) => void;
}

export function useComposerLite(chatId: string, folder: string): ComposerLite {
  const liveJobId = useLiveLiteJob(chatId)?.id ?? null;
  const mode = liteModeOf({ desktop: isDesktopShell(), folder, liveLiteJobId: liveJobId });
  const [briefing, setBriefing] = useState(false);

  useEffect(() => liteYolo.observe(chatId, liveJobId), [chatId, liveJobId]);

  // Briefing ends when the chat loses its folder or desktop mode, or a Lite job takes it over.
  useEffect(() => {
    if (mode !== 'offer') setBriefing(false);
  }, [mode]);

  return { mode, liveJobId, briefing: briefing && mode === 'offer', setBriefing };
}
