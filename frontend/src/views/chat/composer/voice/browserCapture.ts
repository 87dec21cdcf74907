// The browser's own microphone: asked for with a time limit, measured for its
// level, watched for a pause to cut a chunk at, and a refusal told in words.
import { isDesktopShell } from '../../../../core/bridge';
import { openMicrophoneSettings } from '../../../../workspace/tools/osActions';
import { startChunk } from './browserChunks';
import { emptySession, PERMISSION_TIMEOUT, releaseSession, type RecorderCore, type Session } from './recorderSession';
import { levelOf, shouldSplit, SPEECH_LEVEL } from './voiceParts';

/** The microphone's stream; a grant that comes after the time limit is stopped at once. */
function askMicrophone(): Promise<MediaStream> {
  if (!navigator.mediaDevices?.getUserMedia) throw new Error('Audio recording is not supported in this environment.');
  const asked = navigator.mediaDevices.getUserMedia({ audio: true });
  let timedOut = false;
  return Promise.race([
    asked,
    new Promise<never>((_, reject) =>
      setTimeout(() => {
        timedOut = true;
        reject(new Error(PERMISSION_TIMEOUT));
      }, 10000),
    ),
  ]).catch((reason) => {
    if (timedOut) void asked.then((late) => late.getTracks().forEach((track) => track.stop())).catch(() => {});
    throw reason;
  });
}

function attachAnalyser(s: Session, media: MediaStream): void {
  try {
    const context = new AudioContext();
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    context.createMediaStreamSource(media).connect(analyser);
    s.context = context;
    s.analyser = analyser;
  } catch {
    // Without a level the chunks are still cut at 110 s.
  }
}

/** Counts the seconds and cuts the chunk at a pause once enough was said. */
function watchLevel(core: RecorderCore, s: Session): void {
  const bytes = new Uint8Array(2048);
  s.timer = setInterval(() => {
    core.setSeconds((Date.now() - s.startedAt) / 1000);
    let level = 0;
    if (s.analyser) {
      s.analyser.getByteTimeDomainData(bytes);
      level = levelOf(bytes);
    }
    const now = Date.now();
    if (level > SPEECH_LEVEL) {
      s.speechHeard = true;
      s.silenceStart = null;
    } else if (s.silenceStart === null) s.silenceStart = now;
    if (!s.splitPending && s.recorder?.state === 'recording' && shouldSplit({ now, chunkStart: s.chunkStart, silenceStart: s.silenceStart, speechHeard: s.speechHeard })) {
      s.splitPending = true;
      s.recorder.stop();
    }
  }, 50);
}

function reportMicrophoneFailure(core: RecorderCore, reason: unknown): void {
  const { setError } = core;
  const name = (reason as { name?: string } | null)?.name;
  if (name === 'NotAllowedError' && isDesktopShell()) {
    void openMicrophoneSettings().catch(() => false);
    setError('Microphone access was denied. Allow Quorvex in System Settings → Privacy & Security → Microphone, then try again.');
  } else if (name === 'NotFoundError') setError('No microphone was found on this device.');
  else setError((reason as Error)?.message || 'Could not access the microphone.');
}

export async function startBrowserRecording(core: RecorderCore, mine: number): Promise<void> {
  const { generation } = core;
  try {
    const media = await askMicrophone();
    if (generation.current !== mine) {
      media.getTracks().forEach((track) => track.stop());
      return;
    }
    const s = core.session.current;
    Object.assign(s, emptySession(), { stream: media, continuous: true, startedAt: Date.now() });
    core.setStream(media);
    attachAnalyser(s, media);
    startChunk(core, mine);
    core.setStatus('recording');
    core.setSeconds(0);
    watchLevel(core, s);
  } catch (reason) {
    if (generation.current !== mine) return;
    releaseSession(core);
    core.setStatus('idle');
    reportMicrophoneFailure(core, reason);
  }
}
