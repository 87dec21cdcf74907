// The switch of a folder connected beside a chat's own: whether the chat may change the files there.
// A switch, not a button named after its state: its knob and its checked state say which way it
// stands, its words say what that means, and its tooltip says what a click does.
export function WriteAccessSwitch({ folderName, writable, onChange }: { folderName: string; writable: boolean; onChange: (next: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={writable}
      aria-label={`Allow changes in ${folderName}`}
      className="write-access-switch"
      data-on={writable ? 'true' : 'false'}
      title={writable ? 'Read & Write: the chat may change files here. Click to make the folder read only.' : 'Read Only: the chat may read files here but not change them. Click to allow changes.'}
      onClick={() => onChange(!writable)}
    >
      <span className="write-access-switch-knob" aria-hidden="true" />
      <span className="write-access-switch-state">{writable ? 'Read & Write' : 'Read Only'}</span>
    </button>
  );
}
