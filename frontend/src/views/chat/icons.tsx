// The small line icons of the chat turn's views (the page has no emoji font to rely on).
import type { ReactElement } from 'react';

const PATHS: Record<string, ReactElement> = {
  copy: (
    <>
      <rect x="5.5" y="5.5" width="8" height="8" rx="1.5" />
      <path d="M3.5 10.5h-.5a1 1 0 0 1-1-1V3a1 1 0 0 1 1-1h6.5a1 1 0 0 1 1 1v.5" />
    </>
  ),
  check: <path d="M3 8.5l3 3 7-7" />,
  rewind: <path d="M3 8a5 5 0 1 0 1.5-3.5M3 2.5V5h2.5" />,
  close: <path d="M4 4l8 8M12 4l-8 8" />,
  speaker: <path d="M2.5 6h2.5l3.5-3v10L5 10H2.5zM11 5.5a3.5 3.5 0 0 1 0 5M12.8 3.8a6 6 0 0 1 0 8.4" />,
  stopSquare: <rect x="4" y="4" width="8" height="8" rx="1" />,
  clip: <path d="M12.5 7.5l-5 5a3 3 0 0 1-4.2-4.2l5.6-5.6a2 2 0 0 1 2.8 2.8L6.2 11a1 1 0 0 1-1.4-1.4l4.9-4.9" />,
  mic: (
    <>
      <rect x="6" y="2" width="4" height="7.5" rx="2" />
      <path d="M3.5 8a4.5 4.5 0 0 0 9 0M8 12.5V14.5" />
    </>
  ),
  arrowUp: <path d="M8 13V3M4 7l4-4 4 4" />,
};

export function Icon({ name, size = 14 }: { name: keyof typeof PATHS | string; size?: number }) {
  return (
    <svg className="chat-icon" width={size} height={size} viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      {PATHS[name] ?? null}
    </svg>
  );
}
