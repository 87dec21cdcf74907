// The "Extensions" sheet: the MCP servers the agent may call, added by URL or command line and
// switched on and off; and the header's MCP button that opens it.
import { useCallback, useEffect, useRef, useState } from 'react';

import { invokeCore, isDesktopShell } from '../../core/bridge';
import { ErrorNote } from '../settings/ErrorNote';
import { McpAddForm, type Mode } from './McpAddForm';
import { McpServerRow } from './McpServerRow';
import { useSheetDismiss } from './useSheetDismiss';
import {
  cachedServers,
  CHANGED_EVENT,
  connectServer,
  deleteServer,
  isHouseEntry,
  isSwitchedOn,
  listServers,
  mergeServer,
  toggleServer,
  type McpServerEntry,
} from '../../mcp/serverList';

export { modeForValue } from './McpAddForm';

const anyOn = (list: McpServerEntry[] | null) => Boolean(list?.some(isSwitchedOn));

export function McpButton({ onOpen }: { onOpen(): void }) {
  const [active, setActive] = useState(() => anyOn(cachedServers()));
  useEffect(() => {
    const onChanged = (event: Event) => setActive(anyOn((event as CustomEvent).detail?.servers ?? null));
    window.addEventListener(CHANGED_EVENT, onChanged);
    listServers().then(
      (list) => setActive(anyOn(list)),
      () => {
        if (!cachedServers()) setActive(false);
      },
    );
    return () => window.removeEventListener(CHANGED_EVENT, onChanged);
  }, []);
  return (
    <button type="button" className="chrome-button mcp-button" title="MCP servers" aria-label="MCP servers" data-active={active ? 'true' : 'false'} onClick={onOpen}>
      MCP
      {active && <span className="mcp-active-mark" aria-hidden="true" />}
    </button>
  );
}

export function ExtensionsSheet({ onClose }: { onClose(): void }) {
  const [view, setView] = useState<'list' | 'add'>('list');
  const [shown, setShown] = useState<McpServerEntry[] | null>(() => cachedServers());
  const [loading, setLoading] = useState(() => cachedServers() === null);
  const [connecting, setConnecting] = useState(false);
  const [error, setError] = useState('');
  const [name, setName] = useState('');
  const [mode, setMode] = useState<Mode>('http');
  const [url, setUrl] = useState('');
  const [commandLine, setCommandLine] = useState('');
  const generation = useRef(0);
  const changed = useRef(false);
  const sheetRef = useRef<HTMLDivElement>(null);

  const resetForm = () => {
    setName('');
    setMode('http');
    setUrl('');
    setCommandLine('');
  };
  const close = useCallback(() => {
    if (connecting) return;
    generation.current += 1;
    resetForm();
    onClose();
  }, [connecting, onClose]);

  useEffect(() => {
    const mine = ++generation.current;
    changed.current = false;
    setError('');
    listServers({ force: true }).then(
      (list) => {
        if (generation.current === mine && !changed.current) setShown(list);
      },
      (reason: Error) => {
        if (generation.current === mine) setError(reason.message || 'Failed to load MCP servers.');
      },
    ).finally(() => {
      if (generation.current === mine) setLoading(false);
    });
    return () => {
      generation.current += 1;
    };
  }, []);

  // Escape steps back from the form, or closes the sheet; so does a press outside it.
  useSheetDismiss(sheetRef, view, connecting, close, () => {
    setView('list');
    setError('');
    resetForm();
  });

  const show = (list: McpServerEntry[]) => {
    changed.current = true;
    setShown(list);
  };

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
          <>
            <h2 className="settings-title">MCP servers.</h2>
            <p className="settings-lede">
              Connect a URL or NPX command. <span>Toggle them on when you need them.</span>
            </p>
            <ul className="mcp-list" aria-busy={loading}>
              {loading && shown === null ? (
                <>
                  <li className="mcp-skeleton" aria-label="Loading MCP servers" />
                  <li className="mcp-skeleton" aria-label="Loading MCP servers" />
                </>
              ) : (
                rows.map((entry) => <McpServerRow key={entry.id} entry={entry} busy={busy} onRemove={() => void remove(entry)} onToggle={(on) => void toggle(entry, on)} />)
              )}
            </ul>
            <ErrorNote text={error} />
            <button type="button" className="button button-primary settings-wide" disabled={busy} onClick={() => setView('add')}>
              Add MCP server
            </button>
          </>
        ) : (
          <McpAddForm
            {...{ name, setName, mode, setMode, url, setUrl, commandLine, setCommandLine, error, busy, connecting }}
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
