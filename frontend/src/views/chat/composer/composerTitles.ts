// What the composer's box and buttons say for the state they are in.
import type { ComposerSurface } from './composerSurface';

/** The send button's title: interject, hand a brief over, send, queue, send the queued follow-up now, or stop. */
export function sendTitleOf(input: { generating: boolean; sendsQueuedNow: boolean; hasContent: boolean; canSend: boolean; briefing: boolean; interject?: boolean }): string {
  if (input.interject) return 'Interject · Roduzazed hears this after the current turn';
  // A brief is handed over even while a turn runs, unless the button can only stop that turn.
  if (input.briefing && (!input.generating || input.canSend)) return 'Hand this brief to Roduzazed';
  if (input.generating) {
    if (input.sendsQueuedNow) return 'Send now';
    return input.hasContent && input.canSend ? 'Queue until this turn ends · Enter again to send now' : 'Stop';
  }
  return 'Send';
}

/** The empty box's placeholder. */
export function placeholderOf(input: { briefing: boolean; canSend: boolean; surface: ComposerSurface; folder: string; anyProvider: boolean; interject?: boolean }): string {
  if (input.interject) return 'Interject to Roduzazed…';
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
