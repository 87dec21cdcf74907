// Dictation into a composer: the recorder with the window's transcription
// settings, each transcribed piece added to the draft, and the draft marked
// as dictated.
import type { Dispatch, SetStateAction } from 'react';

import { useLlmSettings } from '../../../../llm/LlmProvider';
import { useVoiceRecorder } from './useVoiceRecorder';

export function useComposerVoice(setDraft: Dispatch<SetStateAction<string>>, setVoiceUsed: (used: boolean) => void) {
  const llm = useLlmSettings();
  return useVoiceRecorder({
    settings: llm.llmSettings,
    unavailableMessage: 'Connect an OpenRouter key and choose a transcription model in the key menu.',
    onTranscript: (piece) => {
      setDraft((current) => (current ? `${current} ${piece}` : piece));
      setVoiceUsed(true);
    },
  });
}
