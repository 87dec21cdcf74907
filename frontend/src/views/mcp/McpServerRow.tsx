// One MCP server in the Extensions sheet: its name, what it runs and its
// tools, with Remove and its on/off switch.
import { isSwitchedOn, serverSubtitle, type McpServerEntry } from '../../mcp/serverList';

export function McpServerRow({ entry, busy, onRemove, onToggle }: { entry: McpServerEntry; busy: boolean; onRemove: () => void; onToggle: (on: boolean) => void }) {
  const on = isSwitchedOn(entry);
  return (
    <li className="mcp-row" data-server={entry.id}>
      <span className="mcp-dot" data-on={on ? 'true' : 'false'} aria-hidden="true" />
      <span className="mcp-row-text">
        <span className="mcp-name">{entry.name || entry.id}</span>
        <span className="mcp-subtitle">{serverSubtitle(entry)}</span>
        {entry.tools.length > 0 && (
          <span className="mcp-tools" aria-label={`Tools of ${entry.name || entry.id}`}>
            {entry.tools.map((tool) => (
              <span key={tool.name} className="mcp-tool" title={tool.description}>
                {tool.name}
              </span>
            ))}
          </span>
        )}
      </span>
      <button type="button" className="button mcp-remove" aria-label={`Remove ${entry.name || entry.id}`} disabled={busy} onClick={() => onRemove()}>
        Remove
      </button>
      <button
        type="button"
        role="switch"
        className="settings-switch"
        aria-checked={on}
        aria-label={`${on ? 'Disable' : 'Enable'} ${entry.name || entry.id}`}
        title={on ? 'Turn off' : 'Turn on'}
        disabled={busy}
        onClick={() => onToggle(!on)}
      />
    </li>
  );
}
