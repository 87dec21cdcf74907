// The form for a new MCP server: its name, and a URL or a command line.
import { useCallback, useState } from 'react';

import type { Mode } from './McpAddForm';

export function useMcpDraft() {
  const [name, setName] = useState('');
  const [mode, setMode] = useState<Mode>('http');
  const [url, setUrl] = useState('');
  const [commandLine, setCommandLine] = useState('');
  const reset = useCallback(() => {
    setName('');
    setMode('http');
    setUrl('');
    setCommandLine('');
  }, []);
  return { name, setName, mode, setMode, url, setUrl, commandLine, setCommandLine, reset };
}
