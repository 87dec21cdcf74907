// The browser edition's files area with no folder open: open a folder into
// the browser's private copy, where work stays until it is committed to disk.
import { useState } from 'react';

import { failureText } from '../../core/bridge';
import { BrandMark } from '../common/BrandMark';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../workspace/store';

/** The user closed the folder dialog: nothing to tell them. */
const SELECTION_CANCELLED = 'Workspace selection cancelled.';

export function BrowserPickerStage() {
  const { openBrowserFolder } = useWorkspaceActions();
  const opening = useWorkspaceSelector((s) => s.isCloning);
  const [error, setError] = useState<string | null>(null);

  const open = () => {
    setError(null);
    openBrowserFolder().catch((reason: unknown) => {
      const text = failureText(reason, 'The folder could not be opened.');
      if (text !== SELECTION_CANCELLED) setError(text);
    });
  };

  return (
    <section className="get-started" aria-labelledby="browser-picker-heading" data-testid="browser-picker">
      <BrandMark className="get-started-mark" size={44} />
      <h2 id="browser-picker-heading">Browser Lite Mode</h2>
      <p className="get-started-lede">
        Open a folder in the browser.
        <br />
        Work stays sandboxed until you apply changes.
      </p>
      <button type="button" className="button button-primary" onClick={open} disabled={opening}>
        Open Folder
      </button>
      {error && (
        <p className="get-started-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}

export default BrowserPickerStage;
