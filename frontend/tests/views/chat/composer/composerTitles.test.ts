// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { micTitleOf, placeholderOf, sendTitleOf } from '../../../../src/views/chat/composer/composerTitles';

const idle = { generating: false, sendsQueuedNow: false, hasContent: false, canSend: true, briefing: false };

describe('the send button title', () => {
  it.each([
    ['an idle chat', {}, 'Send'],
    ['a brief being written', { briefing: true }, 'Hand this brief to Roduzazed'],
    ['a turn with nothing typed', { generating: true }, 'Stop'],
    ['a turn with a follow-up typed', { generating: true, hasContent: true }, 'Queue until this turn ends · Enter again to send now'],
    ['a turn with a follow-up typed but no model', { generating: true, hasContent: true, canSend: false }, 'Stop'],
    ['a queued follow-up within its window', { generating: true, sendsQueuedNow: true, hasContent: true }, 'Send now'],
    ['a brief while a turn runs', { generating: true, briefing: true, hasContent: true }, 'Hand this brief to Roduzazed'],
    ['a brief while a turn runs but no model', { generating: true, briefing: true, hasContent: true, canSend: false }, 'Stop'],
    ['a live Lite job', { interject: true, briefing: true }, 'Interject · Roduzazed hears this after the current turn'],
    ['a live Lite job while its turn runs', { interject: true, generating: true, hasContent: true }, 'Interject · Roduzazed hears this after the current turn'],
  ])('for %s', (_name, state, title) => {
    expect(sendTitleOf({ ...idle, ...state })).toBe(title);
  });
});

describe('the placeholder', () => {
  const ready = { briefing: false, canSend: true, surface: 'desk' as const, folder: '', anyProvider: true };
  it.each([
    ['the desk composer', {}, 'What should we do next?'],
    ['the split composer', { surface: 'split' as const, folder: '/work' }, 'What should we do next?'],
    ['a side chat with a folder', { surface: 'side' as const, folder: '/work' }, 'What are we doing next?'],
    ['a side chat without one', { surface: 'side' as const }, 'What are we talking about?'],
    ['a brief', { briefing: true, canSend: false }, 'What should be true when this is done?'],
    ['a live Lite job', { interject: true, briefing: true }, 'Interject to Roduzazed…'],
    ['a live Lite job in a side chat', { interject: true, surface: 'side' as const, folder: '/work' }, 'Interject to Roduzazed…'],
    ['no model chosen', { canSend: false }, 'Choose a model to start chatting…'],
    ['no provider connected', { canSend: false, anyProvider: false }, 'Connect a model provider to start chatting…'],
  ])('for %s', (_name, state, text) => {
    expect(placeholderOf({ ...ready, ...state })).toBe(text);
  });
});

describe('the microphone title', () => {
  const quiet = { recording: false, requesting: false, stopping: false, transcribing: false, hasProvider: true };
  it.each([
    ['a recorder ready', {}, 'Record voice message (transcribed via OpenRouter) — Ctrl+M'],
    ['no transcription model', { hasProvider: false }, 'Choose a transcription model in the key menu'],
    ['a recording', { recording: true, transcribing: true }, 'Stop recording (Ctrl+M)'],
    ['a permission request', { requesting: true, stopping: true }, 'Cancel microphone request'],
    ['a recording ending', { stopping: true, transcribing: true }, 'Preparing voice message'],
    ['a transcription', { transcribing: true, hasProvider: false }, 'Transcribing voice message'],
  ])('for %s', (_name, state, title) => {
    expect(micTitleOf({ ...quiet, ...state })).toBe(title);
  });
});
