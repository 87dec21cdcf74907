// A long text shown clamped to a few lines, with "more..." to open it and
// "less" to close it again.
import { useState } from 'react';

/** Longer than this (in characters or lines), a text is clamped. */
const CLAMP_CHARS = 280;
const CLAMP_LINES = 5;

export const isClamped = (value: string) => value.length > CLAMP_CHARS || value.split('\n').length > CLAMP_LINES;

export function ClampedText({ text, className = '' }: { text: string; className?: string }) {
  const [open, setOpen] = useState(false);
  const long = isClamped(text);
  return (
    <div className={className}>
      <div className={long && !open ? 'roduzazed-clamped' : undefined}>{text}</div>
      {long && (
        <button type="button" className="roduzazed-clamp-toggle" onClick={() => setOpen((value) => !value)}>
          {open ? 'less' : 'more...'}
        </button>
      )}
    </div>
  );
}
