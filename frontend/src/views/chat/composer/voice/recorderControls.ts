// Starting, stopping and discarding a dictation, in the shell or in the browser.
import { isDesktopShell } from '../../../../core/bridge';
import { startBrowserRecording } from './browserCapture';
import { finishRecording } from './browserChunks';
import { abortNativeRecording } from './nativeRecording';
import { startNativeDictation, stopNativeDictation } from './nativeDictation';
import { releaseSession, type RecorderCore } from './recorderSession';

export function startRecording(core: RecorderCore): Promise<void> {
  core.generation.current += 1;
  const mine = core.generation.current;
  core.assembler.current!.reset();
  core.setError('');
  core.setLevel(0);
  core.setStatus('requesting');
  if (isDesktopShell()) return startNativeDictation(core, mine);
  return startBrowserRecording(core, mine);
}

export function stopRecording(core: RecorderCore): Promise<string> {
  const s = core.session.current;
  if (s.stopResolve) return Promise.resolve('');
  const mine = core.generation.current;
  s.continuous = false;
  const splitInFlight = s.splitPending;
  s.splitPending = false;
  if (s.timer) clearInterval(s.timer);
  s.timer = null;
  if (s.nativeSession !== null) return stopNativeDictation(core, s.nativeSession, mine);
  // Inside the shell nothing records before the core answered the start.
  if (isDesktopShell()) return Promise.resolve('');
  return new Promise<string>((resolve) => {
    s.stopResolve = resolve;
    if (!s.recorder || s.recorder.state === 'inactive') {
      core.setStatus('transcribing');
      if (!splitInFlight) releaseSession(core);
      void finishRecording(core, s.sequence - 1, mine);
    } else {
      core.setStatus('stopping');
      s.recorder.stop();
    }
  });
}

export function discardRecording(core: RecorderCore): void {
  core.generation.current += 1;
  const s = core.session.current;
  s.stopResolve?.('');
  s.stopResolve = null;
  core.assembler.current!.reset();
  if (s.recorder && s.recorder.state !== 'inactive') {
    s.recorder.onstop = null;
    s.recorder.stop();
  }
  s.recorder = null;
  if (s.nativeSession !== null) abortNativeRecording(s.nativeSession);
  releaseSession(core);
  core.setStatus('idle');
  core.setSeconds(0);
  core.setLevel(0);
}
