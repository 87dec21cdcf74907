// The Extensions sheet's list face: its heading, the servers (two skeleton
// rows while the first read runs), the failure, and the button to add one.
import type { McpServerEntry } from '../../mcp/serverList';
import { ErrorNote } from '../settings/ErrorNote';
import { McpServerRow } from './McpServerRow';

export function McpServerList({
  rows,
  loading,
  skeleton,
  busy,
  error,
  onRemove,
  onToggle,
  onAdd,
}: {
  rows: McpServerEntry[];
  loading: boolean;
  skeleton: boolean;
  busy: boolean;
  error: string;
  onRemove: (entry: McpServerEntry) => void;
  onToggle: (entry: McpServerEntry, on: boolean) => void;
  onAdd: () => void;
}) {
  return (
    <>
      <h2 className="settings-title">MCP servers.</h2>
      <p className="settings-lede">
        Connect a URL or NPX command. <span>Toggle them on when you need them.</span>
      </p>
      <ul className="mcp-list" aria-busy={loading}>
        {skeleton ? (
          <>
            <li className="mcp-skeleton" aria-label="Loading MCP servers" />
            <li className="mcp-skeleton" aria-label="Loading MCP servers" />
          </>
        ) : (
          rows.map((entry) => <McpServerRow key={entry.id} entry={entry} busy={busy} onRemove={() => onRemove(entry)} onToggle={(on) => onToggle(entry, on)} />)
        )}
      </ul>
      <ErrorNote text={error} />
      <button type="button" className="button button-primary settings-wide" disabled={busy} onClick={onAdd}>
        Add MCP server
      </button>
    </>
  );
}
