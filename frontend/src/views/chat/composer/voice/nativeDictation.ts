// Dictation inside the desktop shell: the core records and transcribes, the
// page starts and stops the recording and shows the level the core reports.
import { failureText } from '../../../../core/bridge';
import {
  abortNativeRecording,
  listenNativeLevel,
  NATIVE_NO_AUDIO,
  NATIVE_NO_KEY,
  NATIVE_START_FAILED,
  NATIVE_STOP_FAILED,
  nativeCredentials,
  partialTranscriptError,
  startNativeRecording,
  stopNativeRecording,
} from './nativeRecording';
import { emptySession, releaseSession, type RecorderCore } from './recorderSession';

export async function startNativeDictation(core: RecorderCore, mine: number): Promise<void> {
  const { generation, latest, setStatus, setSeconds, setLevel } = core;
  try {
    const house = (await latest.current.resolveHouse?.()) ?? null;
    if (generation.current !== mine) return;
    const credentials = nativeCredentials(latest.current.settings, house);
    if (!credentials.apiKey) throw new Error(NATIVE_NO_KEY);
    const sessionId = await startNativeRecording(credentials);
    if (generation.current !== mine) {
      abortNativeRecording(sessionId);
      return;
    }
    const s = core.session.current;
    Object.assign(s, emptySession(), { continuous: true, startedAt: Date.now(), nativeSession: sessionId });
    s.nativeUnlisten = listenNativeLevel(sessionId, (value) => {
      if (generation.current === mine) setLevel(value);
    });
    setStatus('recording');
    setSeconds(0);
    s.timer = setInterval(() => setSeconds((Date.now() - s.startedAt) / 1000), 250);
  } catch (reason) {
    if (generation.current !== mine) return;
    releaseSession(core);
    setStatus('idle');
    setLevel(0);
    core.setError(failureText(reason, NATIVE_START_FAILED));
  }
}

export function stopNativeDictation(core: RecorderCore, sessionId: string, mine: number): Promise<string> {
  const { generation, latest, setStatus, setSeconds, setLevel } = core;
  return new Promise<string>((resolve) => {
    const s = core.session.current;
    s.stopResolve = resolve;
    s.nativeUnlisten?.();
    s.nativeUnlisten = null;
    s.nativeSession = null;
    setStatus('transcribing');
    const settleStop = (text: string, message: string) => {
      // A discard meanwhile already answered the waiting stop.
      if (generation.current !== mine) return;
      s.stopResolve = null;
      setStatus('idle');
      setSeconds(0);
      setLevel(0);
      if (message) core.setError(message);
      resolve(text);
    };
    stopNativeRecording(sessionId).then(
      (answer) => {
        if (generation.current === mine && answer.text) latest.current.onTranscript(answer.text);
        settleStop(answer.text, partialTranscriptError(answer.failedChunks) || (answer.text ? '' : NATIVE_NO_AUDIO));
      },
      (reason) => settleStop('', failureText(reason, NATIVE_STOP_FAILED)),
    );
  });
}
