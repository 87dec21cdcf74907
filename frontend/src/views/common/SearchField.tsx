// The search field a list opens with: focused as it appears, its text passed up on each change.
export function SearchField({ className, placeholder, label, value, onChange }: { className: string; placeholder: string; label: string; value: string; onChange: (query: string) => void }) {
  return <input className={className} placeholder={placeholder} aria-label={label} autoFocus value={value} onChange={(event) => onChange(event.target.value)} />;
}
