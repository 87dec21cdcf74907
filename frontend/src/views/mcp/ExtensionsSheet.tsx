// The "Extensions" sheet: the MCP servers the agent may call, added by URL or command line and
// switched on and off. The header's MCP button that opens it is McpButton.tsx.
import { useCallback, useRef, useState } from 'react';

import { invokeCore, isDesktopShell } from '../../core/bridge';
import { McpAddForm } from './McpAddForm';
import { McpServerList } from './McpServerList';
import { useMcpDraft } from './useMcpDraft';
import { useMcpServerList } from './useMcpServerList';
import { useSheetDismiss } from './useSheetDismiss';
import {
  connectServer,
  deleteServer,
  isHouseEntry,
  mergeServer,
  toggleServer,
  type McpServerEntry,
} from '../../mcp/serverList';

export { modeForValue } from './McpAddForm';

export function ExtensionsSheet({ onClose }: { onClose(): void }) {
  const [view, setView] = useState<'list' | 'add'>('list');
  const [connecting, setConnecting] = useState(false);
  const { shown, loading, error, setError, show, generation } = useMcpServerList();
  const { reset: resetForm, ...fields } = useMcpDraft();
  const { name, mode, url, commandLine } = fields;
  const sheetRef = useRef<HTMLDivElement>(null);

  const close = useCallback(() => {
    if (connecting) return;
    generation.current += 1;
    resetForm();
    onClose();
  }, [connecting, onClose]);

  // Escape steps back from the form, or closes the sheet; so does a press outside it.
  useSheetDismiss(sheetRef, view, connecting, close, () => {
    setView('list');
    setError('');
    resetForm();
  });

  const connect = async () => {
    setConnecting(true);
    setError('');
    try {
      const reply = await connectServer({ name: name.trim(), mode, url: mode === 'http' ? url.trim() : '', commandLine: mode === 'stdio' ? commandLine.trim() : '', stdioCommand: '', args: null, existingId: '' });
      show(reply.servers.length ? reply.servers : reply.server ? mergeServer(shown ?? [], reply.server) : shown ?? []);
      resetForm();
      setView('list');
    } catch (reason) {
      setError((reason instanceof Error && reason.message) || 'Failed to connect MCP server.');
    } finally {
      setConnecting(false);
    }
  };
  const { remove, toggle } = serverChanges({ shown, show, setError });

  const busy = loading || connecting;
  // The house entry needs the maker's account, which this build does not offer: its row stays hidden.
  const rows = (shown ?? []).filter((entry) => !isHouseEntry(entry));

  return (
    <div className="extensions-backdrop">
      <div ref={sheetRef} className="extensions-sheet" role="dialog" aria-label="Extensions">
        <button type="button" className="settings-close" aria-label="Close Extensions" title="Close" onClick={close}>
          ×
        </button>
        {view === 'list' ? (
          <McpServerList
            rows={rows}
            loading={loading}
            skeleton={loading && shown === null}
            busy={busy}
            error={error}
            onRemove={(entry) => void remove(entry)}
            onToggle={(entry, on) => void toggle(entry, on)}
            onAdd={() => setView('add')}
          />
        ) : (
          <McpAddForm
            {...{ ...fields, error, busy, connecting }}
            onConnect={() => void connect()}
            onBack={() => {
              setView('list');
              setError('');
            }}
          />
        )}
      </div>
    </div>
  );
}

/** Removing a server (its secrets and its connection go too) and switching one on or off; each shows the list the core answers. */
function serverChanges({ shown, show, setError }: { shown: McpServerEntry[] | null; show: (list: McpServerEntry[]) => void; setError: (error: string) => void }) {
  const remove = async (entry: McpServerEntry) => {
    if (isDesktopShell()) await invokeCore('vantor_mcp_setup_clear_secrets', { serverId: entry.id }).catch(() => {});
    try {
      show(await deleteServer(entry.id));
      if (isDesktopShell()) invokeCore('vantor_mcp_disconnect', { serverId: entry.id }).catch(() => {});
    } catch (reason) {
      setError((reason instanceof Error && reason.message) || 'Failed to remove MCP server.');
    }
  };

  const toggle = async (entry: McpServerEntry, on: boolean) => {
    setError('');
    try {
      const house = isHouseEntry(entry);
      const reply = house
        ? await connectServer({ name: 'Glimmerod', mode: 'http', url: entry.url, commandLine: '', existingId: entry.id || 'glimmerod', enabled: on })
        : await toggleServer(entry.id, on);
      show(Array.isArray(reply.servers) ? reply.servers : reply.server ? mergeServer(shown ?? [], reply.server) : shown ?? []);
      if (!house && !on && isDesktopShell()) invokeCore('vantor_mcp_disconnect', { serverId: entry.id }).catch(() => {});
    } catch (reason) {
      setError((reason instanceof Error && reason.message) || 'Failed to update MCP server.');
    }
  };
  return { remove, toggle };
}
