// The preferred editor of this computer, asked once per open root.
import { useEffect, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { detectPreferredEditor, type EditorRecord } from '../../../workspace/tools/osActions';

export function usePreferredEditor(root: string): EditorRecord | null {
  const [editor, setEditor] = useState<EditorRecord | null>(null);
  useEffect(() => {
    setEditor(null);
    if (!root || !isDesktopShell()) return undefined;
    let current = true;
    detectPreferredEditor().then(
      (found) => current && setEditor(found),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [root]);
  return editor;
}
