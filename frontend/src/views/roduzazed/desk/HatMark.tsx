// The Roduzazed mark: a hat, drawn in the text colour.
export function HatMark() {
  return (
    <svg className="roduzazed-hat" width="18" height="18" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path d="M3 17h18M6 17l1.5-9a2 2 0 0 1 2-1.7h5a2 2 0 0 1 2 1.7L18 17" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinejoin="round" />
      <path d="M7 13h10" stroke="currentColor" strokeWidth="1.6" />
    </svg>
  );
}
