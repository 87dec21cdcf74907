// The row above the composer while an answer is read aloud: what the voice
// is doing, and a button that stops it.
import { useEffect, useState } from 'react';

import { TTS_STATE_EVENT, TTS_STOP_EVENT, type SpeechState } from '../transcript/navigation/readAloud';

export function SpeechStatusRow() {
  const [speechState, setSpeechState] = useState<SpeechState | null>(null);
  useEffect(() => {
    const onState = (event: Event) => setSpeechState((event as CustomEvent<SpeechState>).detail ?? null);
    window.addEventListener(TTS_STATE_EVENT, onState);
    return () => window.removeEventListener(TTS_STATE_EVENT, onState);
  }, []);
  if (!speechState || !['loading', 'speaking', 'error'].includes(speechState.status)) return null;
  return (
    <div className="composer-speech" role="status">
      <span>{speechState.status === 'loading' ? 'Preparing voice playback' : speechState.status === 'speaking' ? 'Reading assistant response' : speechState.error || 'Speech playback failed'}</span>
      <button type="button" title="Stop voice playback" onClick={() => window.dispatchEvent(new CustomEvent(TTS_STOP_EVENT))}>
        stop
      </button>
    </div>
  );
}
