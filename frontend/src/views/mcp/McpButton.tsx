// The header's MCP button: marked while any server is switched on; it opens the Extensions sheet.
import { useEffect, useState } from 'react';

import { cachedServers, CHANGED_EVENT, isSwitchedOn, listServers, type McpServerEntry } from '../../mcp/serverList';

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
