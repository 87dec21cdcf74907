// The application mark: a dark disc with a soft light.
export function BrandMark({ size = 20, className }: { size?: number; className?: string }) {
  return (
    <svg className={className} width={size} height={size} viewBox="0 0 64 64" aria-hidden="true" focusable="false">
      <defs>
        <radialGradient id="quorvex-mark-light" cx="38%" cy="32%" r="70%">
          <stop offset="0" stopColor="#60ce74" />
          <stop offset="0.55" stopColor="#1f4a2a" />
          <stop offset="1" stopColor="#0b0b0a" />
        </radialGradient>
      </defs>
      <circle cx="32" cy="32" r="30" fill="url(#quorvex-mark-light)" stroke="#2a2a27" strokeWidth="2" />
    </svg>
  );
}
