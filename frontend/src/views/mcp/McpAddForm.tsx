// The Extensions sheet's form for a new MCP server: its name and a URL or a
// command line, the field telling which by what is typed into it.
import { ErrorNote } from '../settings/ErrorNote';

export type Mode = 'http' | 'stdio';

/** The mode the value field's text gives. */
export function modeForValue(value: string, current: Mode): Mode {
  if (/^https?:\/\//i.test(value.trim())) return 'http';
  if (value !== '' || current === 'stdio') return 'stdio';
  return 'http';
}

export function McpAddForm({
  name,
  setName,
  mode,
  setMode,
  url,
  setUrl,
  commandLine,
  setCommandLine,
  error,
  busy,
  connecting,
  onConnect,
  onBack,
}: {
  name: string;
  setName: (name: string) => void;
  mode: Mode;
  setMode: (mode: Mode) => void;
  url: string;
  setUrl: (url: string) => void;
  commandLine: string;
  setCommandLine: (commandLine: string) => void;
  error: string;
  busy: boolean;
  connecting: boolean;
  onConnect: () => void;
  onBack: () => void;
}) {
  const value = mode === 'http' ? url : commandLine;
  return (
    <>
      <h2 className="settings-title">Add MCP server.</h2>
      <p className="settings-lede">Paste a URL or an NPX command.</p>
      <label className="settings-field">
        <span>Name</span>
        <input type="text" name="mcp-name" placeholder="Server name" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <div className="settings-tabs" role="group" aria-label="Connection type">
        <button type="button" aria-pressed={mode === 'http'} onClick={() => setMode('http')}>
          URL
        </button>
        <button type="button" aria-pressed={mode === 'stdio'} onClick={() => setMode('stdio')}>
          Command
        </button>
      </div>
      <label className="settings-field">
        <span>{mode === 'http' ? 'URL' : 'Command'}</span>
        <input
          type="text"
          name="mcp-value"
          spellCheck={false}
          placeholder={mode === 'http' ? 'https://example.com/mcp' : 'npx -y @some/mcp-server'}
          value={value}
          onChange={(event) => {
            const next = modeForValue(event.target.value, mode);
            setMode(next);
            if (next === 'http') {
              setUrl(event.target.value);
              setCommandLine('');
            } else {
              setCommandLine(event.target.value);
              setUrl('');
            }
          }}
        />
      </label>
      <ErrorNote text={error} />
      <button type="button" className="button button-primary settings-wide" disabled={!name.trim() || !value.trim() || busy} onClick={() => onConnect()}>
        {connecting ? 'Connecting…' : 'Connect'}
      </button>
      <button type="button" className="settings-link" onClick={() => onBack()}>
        Back to servers
      </button>
    </>
  );
}
