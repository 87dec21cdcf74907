// The core's one notice that terminal commands are not jailed by the kernel on this computer
// (`vantor://terminal-jail-notice`, sent once per run): shown until dismissed.
import { useState } from 'react';

import { readTerminalJailNoticeEvent } from '../../core/pageRecords.generated';
import { useCoreEvent } from '../../core/useCoreEvent';

export function TerminalJailNotice() {
  const [text, setText] = useState('');
  useCoreEvent('window', 'vantor://terminal-jail-notice', (event) => {
    const said = readTerminalJailNoticeEvent(event.payload)?.text ?? '';
    if (said.trim()) setText(said);
  });
  if (!text) return null;
  return (
    <div className="terminal-jail-notice" role="status">
      <span>{text}</span>
      <button type="button" onClick={() => setText('')}>
        Dismiss
      </button>
    </div>
  );
}
