// The ring's resume button for a paused run: picks the run back up with the
// window's LLM settings; a failure goes to the view's error line.
import { useState } from 'react';

import { useSideChatRooms } from '../../../chat/sideChatRooms';
import { failureText } from '../../../core/bridge';
import { useLlmSettings } from '../../../llm/LlmProvider';
import type { RoduzazedJob } from '../../../roduzazed/jobRecord';
import { resumeRoduzazedRun, roduzazedLlmFields } from '../../../roduzazed/runActions';

export const RESUME_FALLBACK = 'Could not start Roduzazed.';

export function RingResume({ job, folder, onError }: { job: RoduzazedJob; folder: string; onError(message: string): void }) {
  const rooms = useSideChatRooms();
  const { llmSettings } = useLlmSettings();
  const [busy, setBusy] = useState(false);
  const resume = async () => {
    if (busy) return;
    setBusy(true);
    onError('');
    try {
      await resumeRoduzazedRun(job, { rooms, llm: roduzazedLlmFields(llmSettings), folder });
    } catch (error) {
      onError(failureText(error, RESUME_FALLBACK));
    } finally {
      setBusy(false);
    }
  };
  return (
    <button type="button" className="roduzazed-ring-resume" data-testid="roduzazed-ring-resume" title="Resume this sealed Roduzazed run" disabled={busy} onClick={() => void resume()}>
      {busy ? 'Resuming…' : 'Resume'}
    </button>
  );
}
