// The MCP button of the header's tool strip, and the Extensions sheet it opens (above the page).
import { useState } from 'react';
import { createPortal } from 'react-dom';

import { lazyPartInPlace } from '../../core/lazyPart';
import { McpButton } from './McpButton';

// The sheet loads when first opened.
const ExtensionsSheet = lazyPartInPlace(() => import('./ExtensionsSheet').then((module) => ({ default: module.ExtensionsSheet })));

export function McpToolButton() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <McpButton onOpen={() => setOpen(true)} />
      {open && createPortal(<ExtensionsSheet onClose={() => setOpen(false)} />, document.body)}
    </>
  );
}
