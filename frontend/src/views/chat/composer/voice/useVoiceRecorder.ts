// Dictation. Inside the desktop shell the core records the microphone and
// transcribes it; the page starts and stops the recording and shows its level.
// In the browser the page records itself: the microphone in chunks (cut at a
// pause after a minute of speech, or at 110 s), each chunk transcribed on its
// own and the pieces handed over in order. A generation counter drops results
// of a recording that was discarded or replaced.
import { useCallback, useEffect } from 'react';

import { isDesktopShell } from '../../../../core/bridge';
import { discardRecording, startRecording, stopRecording } from './recorderControls';
import type { VoiceRecorderInput } from './recorderSession';
import { transcriptionRow } from './transcription';
import { useRecorderState } from './useRecorderState';

export { PERMISSION_TIMEOUT, type RecorderStatus, type VoiceRecorderInput } from './recorderSession';

export function useVoiceRecorder(input: VoiceRecorderInput) {
  const { status, seconds, level, error, stream, setError, core } = useRecorderState(input);

  const hasProvider = transcriptionRow(input.settings) !== null;
  const nativePath = isDesktopShell();

  const start = useCallback(async () => {
    if (status !== 'idle') return;
    return startRecording(core);
  }, [core, status]);

  const stop = useCallback((): Promise<string> => stopRecording(core), [core]);

  const discard = useCallback(() => discardRecording(core), [core]);

  const toggle = useCallback(() => {
    if (status === 'recording') return void stop();
    if (status === 'requesting') return discard();
    if (status !== 'idle') return;
    if (!hasProvider) {
      setError(core.latest.current.unavailableMessage || 'Connect an OpenRouter key and choose a transcription model in the key menu.');
      return;
    }
    void start();
  }, [core, discard, hasProvider, setError, start, status, stop]);

  useEffect(() => () => discard(), [discard]);

  return {
    status,
    seconds,
    level,
    stream,
    error,
    clearError: () => setError(''),
    hasProvider,
    requesting: status === 'requesting',
    recording: status === 'recording',
    stopping: status === 'stopping',
    transcribing: status === 'transcribing',
    captureActive: status !== 'idle',
    toggle,
    start,
    stop,
    discard,
    nativePath,
  };
}
