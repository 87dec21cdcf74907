// What the composer's box and buttons say for the state they are in.
import type { ComposerSurface } from './Composer';

/** The send button's title: send, queue, send the queued follow-up now, stop, or hand a brief over. */
export function sendTitleOf(input: { generating: boolean; sendsQueuedNow: boolean; hasContent: boolean; canSend: boolean; briefing: boolean }): string {
  if (input.generating) {
    if (input.sendsQueuedNow) return 'Send now';
    return input.hasContent && input.canSend ? 'Queue until this turn ends · Enter again to send now' : 'Stop';
  }
  return input.briefing ? 'Hand this brief to Roduzazed' : 'Send';
}

/** The empty box's placeholder. */
export function placeholderOf(input: { briefing: boolean; canSend: boolean; surface: ComposerSurface; folder: string; anyProvider: boolean }): string {
  if (input.briefing) return 'What should be true when this is done?';
  if (input.canSend) {
    if (input.surface !== 'side') return 'What should we do next?';
    return input.folder ? 'What are we doing next?' : 'What are we talking about?';
  }
  return input.anyProvider ? 'Choose a model to start chatting…' : 'Connect a model provider to start chatting…';
}

/** The microphone button's title for the recorder's state. */
export function micTitleOf(recorder: { recording: boolean; requesting: boolean; stopping: boolean; transcribing: boolean; hasProvider: boolean }): string {
  if (recorder.recording) return 'Stop recording (Ctrl+M)';
  if (recorder.requesting) return 'Cancel microphone request';
  if (recorder.stopping) return 'Preparing voice message';
  if (recorder.transcribing) return 'Transcribing voice message';
  return recorder.hasProvider ? 'Record voice message (transcribed via OpenRouter) — Ctrl+M' : 'Choose a transcription model in the key menu';
}
