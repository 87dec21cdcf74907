// The composer's text box, with the ghost text behind it: the rest of the
// "@roduzazed" mention being typed, or "(Send to queue)" while a turn runs.
import type { ClipboardEvent, KeyboardEvent, MutableRefObject } from 'react';

export function ComposerInput({
  boxRef,
  draft,
  placeholder,
  briefing,
  ghost,
  wouldQueue,
  onChange,
  onKeyDown,
  onPaste,
}: {
  boxRef: MutableRefObject<HTMLTextAreaElement | null>;
  draft: string;
  placeholder: string;
  briefing: boolean;
  ghost: string | null;
  wouldQueue: boolean;
  onChange: (value: string) => void;
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  onPaste: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
}) {
  return (
    <div className="composer-input">
      <textarea
        ref={boxRef}
        value={draft}
        rows={1}
        placeholder={placeholder}
        aria-label={briefing ? 'Brief Roduzazed on what you want done' : 'Message'}
        data-testid="composer-input"
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
      {ghost && (
        <span className="composer-ghost" aria-hidden="true">
          <span className="composer-ghost-typed">{draft}</span>
          {ghost}
        </span>
      )}
      {wouldQueue && !ghost && (
        <span className="composer-ghost composer-ghost-queue" aria-hidden="true">
          <span className="composer-ghost-typed">{draft}</span> (Send to queue)
        </span>
      )}
    </div>
  );
}
