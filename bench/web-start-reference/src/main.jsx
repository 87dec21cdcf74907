// The smallest React page: one heading and one button, rendered as the app's
// entry renders its root.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';

import './page.css';

function Start() {
  const [opened, setOpened] = useState(false);
  return (
    <main>
      <h2>Get started</h2>
      <button type="button" onClick={() => setOpened(true)}>
        {opened ? 'Opened' : 'Open Folder'}
      </button>
    </main>
  );
}

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <Start />
  </StrictMode>,
);
