// The Roduzazed marks, drawn in the text colour (the page has no emoji font
// to rely on): the hat of the desk and sidebar, and the desk's microphone.
export function HatMark() {
  return (
    <svg className="roduzazed-hat" width="18" height="18" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path d="M3 17h18M6 17l1.5-9a2 2 0 0 1 2-1.7h5a2 2 0 0 1 2 1.7L18 17" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinejoin="round" />
      <path d="M7 13h10" stroke="currentColor" strokeWidth="1.6" />
    </svg>
  );
}

export function MicMark() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <rect x="6" y="2" width="4" height="7.5" rx="2" />
      <path d="M3.5 8a4.5 4.5 0 0 0 9 0M8 12.5V14.5" />
    </svg>
  );
}
