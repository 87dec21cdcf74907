// The browser's recording in chunks: each chunk is recorded on its own, handed
// to transcription when it stops, and the next one started while the recording
// goes on; the last chunk's transcript ends the recording.
import { transcribeAudio, toWav } from './transcription';
import { pickType, releaseSession, type RecorderCore } from './recorderSession';
import { encodeWav, formatOfType } from './voiceParts';

export async function transcribeChunk(core: RecorderCore, blob: Blob, chunk: number, mine: number): Promise<void> {
  const { generation, latest } = core;
  const assemble = core.assembler.current!;
  assemble.register(chunk);
  if (blob.size === 0) {
    assemble.settle(chunk, '');
    return;
  }
  try {
    const wav = await toWav(blob, encodeWav);
    const text = wav ? await transcribeAudio(latest.current.settings, wav, 'wav', 'audio/wav') : await transcribeAudio(latest.current.settings, await blob.arrayBuffer(), formatOfType(blob.type), blob.type);
    if (generation.current !== mine) return;
    assemble.settle(chunk, text);
  } catch (reason) {
    if (generation.current !== mine) return;
    core.setError((reason as Error)?.message || 'Transcription failed.');
    assemble.settle(chunk, '');
  }
}

/** Waits for the chunks up to the last, then answers the waiting stop with the whole transcript. */
export async function finishRecording(core: RecorderCore, last: number, mine: number): Promise<void> {
  const assemble = core.assembler.current!;
  await assemble.waitFor(last);
  const text = assemble.finalText();
  const s = core.session.current;
  const resolve = s.stopResolve;
  s.stopResolve = null;
  if (core.generation.current === mine) {
    core.setStatus('idle');
    core.setSeconds(0);
    resolve?.(text);
  } else resolve?.('');
}

export function startChunk(core: RecorderCore, mine: number): void {
  const { generation } = core;
  const s = core.session.current;
  if (!s.stream) return;
  const type = pickType();
  let recorder: MediaRecorder;
  try {
    recorder = type ? new MediaRecorder(s.stream, { mimeType: type }) : new MediaRecorder(s.stream);
  } catch {
    throw new Error('No supported microphone recording format is available.');
  }
  const parts: Blob[] = [];
  const chunk = s.sequence;
  s.sequence += 1;
  s.chunkStart = Date.now();
  s.silenceStart = null;
  s.speechHeard = false;
  recorder.ondataavailable = (event) => event.data.size && parts.push(event.data);
  recorder.onstop = () => {
    if (generation.current !== mine) return;
    const blob = new Blob(parts, { type: recorder.mimeType || type || 'audio/webm' });
    const split = s.splitPending;
    s.splitPending = false;
    const done = transcribeChunk(core, blob, chunk, mine);
    if (split && s.continuous && s.stream) {
      startChunk(core, mine);
      return;
    }
    if (!s.continuous) {
      releaseSession(core);
      core.setStatus('transcribing');
      void done.then(() => finishRecording(core, s.sequence - 1, mine));
    }
  };
  s.recorder = recorder;
  recorder.start();
}
