// The composer's buttons: attach (with the file picker), dictation, the
// approval mode chip, Lite's Take control and Now while it runs the chat, and
// send (or stop).
import { useRef, type MouseEvent } from 'react';

import { Icon } from '../icons';
import { takeLiteControl } from './composerLite';
import { FILE_PICKER_ACCEPT } from './composerMessage';
import type { ComposerSurface } from './composerSurface';
import { YoloChip } from './YoloChip';

export function ComposerButtons({
  chatId,
  surface,
  desktop,
  desktopFolder,
  attachedCount,
  onFiles,
  recording,
  micTitle,
  onMic,
  liveJobId,
  canInterjectNow,
  onInterjectNow,
  showsSendNowHint,
  showsStop,
  sendTitle,
  sendDisabled,
  onSend,
}: {
  chatId: string;
  surface: ComposerSurface;
  desktop: boolean;
  desktopFolder: string;
  attachedCount: number;
  onFiles: (files: File[]) => Promise<unknown>;
  recording: boolean;
  micTitle: string;
  onMic: () => void;
  /** Lite's running job while the composer interjects, else null. */
  liveJobId: string | null;
  canInterjectNow: boolean;
  onInterjectNow: () => void;
  showsSendNowHint: boolean;
  showsStop: boolean;
  sendTitle: string;
  sendDisabled: boolean;
  onSend: (event: MouseEvent<HTMLButtonElement>) => void;
}) {
  const picker = useRef<HTMLInputElement | null>(null);
  return (
    <div className="composer-buttons">
      <input ref={picker} type="file" multiple hidden accept={FILE_PICKER_ACCEPT} onChange={(event) => void onFiles(Array.from(event.target.files ?? [])).then(() => (event.target.value = ''))} />
      <button type="button" className="composer-attach" title="Attach files or images (or drag & drop / paste)" aria-label="Attach files or images" onClick={() => picker.current?.click()}>
        <Icon name="clip" />
        {attachedCount > 0 ? ` ${attachedCount}` : ''}
      </button>
      <button type="button" className={`composer-mic${recording ? ' composer-mic-on' : ''}`} title={micTitle} aria-label={micTitle} onClick={() => onMic()}>
        <Icon name="mic" />
      </button>
      {desktop && desktopFolder && surface !== 'side' && <YoloChip chatId={chatId} short={false} />}
      {desktop && surface === 'side' && <YoloChip chatId={chatId} short />}
      {liveJobId && (
        <>
          <button type="button" className="composer-take-control" data-testid="composer-take-control" onClick={() => void takeLiteControl(liveJobId ?? '')}>
            Take control
          </button>
          <button
            type="button"
            className="composer-interject-now"
            data-testid="composer-interject-now"
            title="Interject now — cut the current turn"
            aria-label="Interject now — cut the current turn"
            disabled={!canInterjectNow}
            onClick={() => onInterjectNow()}
          >
            Now
          </button>
        </>
      )}
      {showsSendNowHint && <span className="composer-hint">Enter again to send now</span>}
      <button type="button" className={`composer-send${showsStop ? ' composer-stop' : ''}`} data-testid="composer-send" data-send-button title={sendTitle} aria-label={sendTitle} disabled={sendDisabled} onClick={onSend}>
        <Icon name={showsStop ? 'stopSquare' : 'arrowUp'} />
      </button>
    </div>
  );
}
