// The modal that asks for a name (new file, new folder, new skill).
import { useEffect, useRef, useState, type FormEvent } from 'react';

export interface NameDialogRequest {
  title: string;
  label: string;
  defaultValue: string;
  confirmLabel: string;
  danger?: boolean;
  onSubmit: (name: string) => Promise<unknown> | unknown;
}

export const NAME_ACTION_FAILED = 'Action failed. Check the name and try again.';

export function NameDialog({ request, onClose }: { request: NameDialogRequest; onClose: () => void }) {
  const [value, setValue] = useState(request.defaultValue);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const input = useRef<HTMLInputElement | null>(null);
  const pressedOnBackdrop = useRef(false);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const name = value.trim();
  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!name || busy) return;
    setBusy(true);
    setError('');
    try {
      await request.onSubmit(name);
      onClose();
    } catch {
      setError(NAME_ACTION_FAILED);
      setBusy(false);
    }
  };

  return (
    <div
      className="modal-backdrop"
      onMouseDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressedOnBackdrop.current) onClose();
      }}
    >
      <form className="name-dialog" role="dialog" aria-modal="true" aria-label={request.title} onSubmit={submit}>
        <h3>{request.title}</h3>
        <label className="name-dialog-field">
          <span>{request.label}</span>
          <input
            ref={input}
            value={value}
            onChange={(event) => setValue(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') onClose();
            }}
            spellCheck={false}
          />
        </label>
        {error && (
          <p className="name-dialog-error" role="alert">
            {error}
          </p>
        )}
        <div className="name-dialog-actions">
          <button type="button" className="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className={`button ${request.danger ? 'button-danger' : 'button-primary'}`} disabled={!name || busy}>
            {busy ? 'Working...' : request.confirmLabel}
          </button>
        </div>
      </form>
    </div>
  );
}
