// The error line under a settings form: announced when it appears, absent while there is no error.
export function ErrorNote({ text }: { text: string }) {
  if (!text) return null;
  return (
    <p className="settings-error" role="alert">
      {text}
    </p>
  );
}
