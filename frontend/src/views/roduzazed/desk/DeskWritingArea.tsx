// The "New" tab's writing area: the goal text, the larger writing space, the
// microphone (the composer's dictation), the model picker and the folder chip.
import type { RefObject } from 'react';

import { useVoiceRecorder } from '../../chat/composer/voice/useVoiceRecorder';
import { ModelPicker } from '../../settings/ModelPicker';
import { MicMark } from './deskIcons';
import { DeskFolderChip } from './DeskFolderChip';
import type { AttachedFolder } from './deskRules';
import { deskSettings } from './deskSettings';

/** The microphone's title for the recorder's state. */
export function deskMicTitle(recorder: { recording: boolean; transcribing: boolean; stopping: boolean }): string {
  if (recorder.recording) return 'Stop recording';
  if (recorder.transcribing || recorder.stopping) return 'Transcribing…';
  return 'Speak your outcome';
}

/** The draft with a transcript appended, one blank between them. */
export const withTranscript = (draft: string, piece: string) => (draft.trim() ? `${draft.replace(/\s+$/, '')} ${piece}` : piece);

export function DeskWritingArea({
  draft,
  setDraft,
  disabled,
  expanded,
  setExpanded,
  boxRef,
  folder,
  attached,
  onFolder,
  onAttached,
  onError,
}: {
  draft: string;
  setDraft: (update: (current: string) => string) => void;
  disabled: boolean;
  expanded: boolean;
  setExpanded: (expanded: boolean) => void;
  boxRef: RefObject<HTMLTextAreaElement>;
  folder: string;
  attached: readonly AttachedFolder[];
  onFolder: (folder: string) => void;
  onAttached: (attached: AttachedFolder[]) => void;
  onError: (message: string) => void;
}) {
  const recorder = useVoiceRecorder({
    settings: deskSettings(),
    unavailableMessage: 'Connect an OpenRouter key and choose a transcription model in the key menu.',
    onTranscript: (piece) => setDraft((current) => withTranscript(current, piece)),
  });
  const micTitle = deskMicTitle(recorder);

  return (
    <div className={`roduzazed-desk-writing${expanded ? ' roduzazed-desk-writing-expanded' : ''}`}>
      <textarea
        ref={boxRef}
        className="roduzazed-desk-goal"
        data-testid="roduzazed-desk-goal"
        rows={6}
        value={draft}
        placeholder="Describe what you want delivered…"
        aria-label="Goal or outcome"
        disabled={disabled}
        onChange={(event) => {
          const value = event.target.value;
          setDraft(() => value);
        }}
      />
      <div className="roduzazed-desk-writing-tools">
        <button
          type="button"
          className="roduzazed-desk-expand"
          aria-label={expanded ? 'Shrink writing space' : 'Expand writing space'}
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? 'Shrink' : 'Expand for a longer brief'}
        </button>
        <button
          type="button"
          className={`roduzazed-desk-mic${recorder.recording ? ' roduzazed-desk-mic-on' : ''}`}
          title={micTitle}
          aria-label={micTitle}
          disabled={disabled}
          onClick={() => recorder.toggle()}
        >
          <MicMark />
        </button>
      </div>
      {recorder.error && (
        <p className="roduzazed-desk-mic-error" role="status">
          {recorder.error}
        </p>
      )}
      <div className="roduzazed-desk-below">
        <ModelPicker chatId="" />
        <DeskFolderChip folder={folder} attached={attached} disabled={disabled} onFolder={onFolder} onAttached={onAttached} onError={onError} />
      </div>
    </div>
  );
}
