// The MCP button in the workspace header's tool strip, and the sheet it opens.
import { useState } from 'react';
import { createPortal } from 'react-dom';

import { useShell } from '../shell/ShellContext';
import { ExtensionsSheet, McpButton } from './ExtensionsSheet';

export function McpChromeTools() {
  const { chrome } = useShell();
  const [open, setOpen] = useState(false);
  return (
    <>
      {chrome.toolHost && createPortal(<McpButton onOpen={() => setOpen(true)} />, chrome.toolHost)}
      {open && <ExtensionsSheet onClose={() => setOpen(false)} />}
    </>
  );
}
