// The Extensions sheet's list of MCP servers: shown from the cache at once,
// read afresh from the core as the sheet opens (unless a change made meanwhile
// already showed a newer list), and the failure that reading or a change met.
import { useEffect, useRef, useState } from 'react';

import { cachedServers, listServers, type McpServerEntry } from '../../mcp/serverList';

export function useMcpServerList() {
  const [shown, setShown] = useState<McpServerEntry[] | null>(() => cachedServers());
  const [loading, setLoading] = useState(() => cachedServers() === null);
  const [error, setError] = useState('');
  /** Counts the sheet's openings and closings: a read answered after either is dropped. */
  const generation = useRef(0);
  const changed = useRef(false);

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

  /** A list a change answered, shown over whatever the opening's read brings later. */
  const show = (list: McpServerEntry[]) => {
    changed.current = true;
    setShown(list);
  };

  return { shown, loading, error, setError, show, generation };
}
