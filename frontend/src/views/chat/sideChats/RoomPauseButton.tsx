// The pause button in the header of a side chat room whose Roduzazed run is live.
import { useState } from 'react';

import { pauseRoduzazedRun } from '../../../roduzazed/runActions';

export function RoomPauseButton({ jobId }: { jobId: string }) {
  const [busy, setBusy] = useState(false);
  const pause = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await pauseRoduzazedRun(jobId);
    } finally {
      setBusy(false);
    }
  };
  return (
    <button type="button" className="side-chat-button side-chat-pause" aria-label="Pause Roduzazed" title="Pause Roduzazed" disabled={busy} onClick={() => void pause()}>
      {busy ? 'Pausing…' : 'Pause Roduzazed'}
    </button>
  );
}
