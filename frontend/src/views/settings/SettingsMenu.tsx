// The cog of the composer's meta row: the completed-turn sound and the built-in tool switches.
import { useCallback, useRef, useState } from 'react';

import { createPortal } from 'react-dom';

import { useLlmSettings } from '../../llm/LlmProvider';
import { DONE_CHIMES } from '../../llm/speechTables';
import { playChime } from '../../theme/chime';
import { settingsMenuPlacement, useFloating } from './floating';

const HOUSE_TOOLS = [
  { id: 'whiteboard', label: 'Whiteboard', detail: 'Drawn visuals on whiteboard' },
  { id: 'snippets', label: 'Snippets', detail: 'Search and stash reusable notes' },
  { id: 'browser', label: 'Agent Browser', detail: 'Give the agent browser access' },
] as const;

export const MAX_CUSTOM_SOUND_BYTES = 1048576;

/** Reads a chosen sound file as a data URL; fails with the text the menu shows. */
export function readSoundFile(file: File): Promise<string> {
  if (file.size > MAX_CUSTOM_SOUND_BYTES) return Promise.reject(new Error('Keep it under 1MB.'));
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      if (url.startsWith('data:audio/')) resolve(url);
      else reject(new Error('Choose an audio file.'));
    };
    reader.onerror = () => reject(new Error('Could not read that file.'));
    reader.readAsDataURL(file);
  });
}

export function SettingsMenu() {
  const llm = useLlmSettings();
  const settings = llm.llmSettings;
  const [open, setOpen] = useState(false);
  const [fileNote, setFileNote] = useState<{ ok: boolean; text: string } | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const refs = useRef([buttonRef, menuRef]).current;
  const placement = useFloating(open, refs as never, close, () =>
    buttonRef.current ? settingsMenuPlacement(buttonRef.current.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight }) : null,
  );

  return (
    <>
      <button ref={buttonRef} type="button" className="meta-button settings-cog" title="Settings" aria-label="Settings" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ⚙
      </button>
      {open &&
        placement &&
        createPortal(
        <div ref={menuRef} className="floating-menu settings-menu" role="dialog" aria-label="Settings" title="Settings" style={{ ...placement, position: 'fixed' }}>
          <section className="settings-menu-section">
            <div className="settings-switch-row">
              <span>
                <strong>Completed turn sound</strong>
                <span className="settings-note">Plays when an assistant turn finishes.</span>
              </span>
              <button
                type="button"
                role="switch"
                className="settings-switch"
                aria-checked={settings.doneChimeEnabled}
                aria-label={`${settings.doneChimeEnabled ? 'Disable' : 'Enable'} completed turn sound`}
                onClick={() => llm.setDoneChimeSettings({ doneChimeEnabled: !settings.doneChimeEnabled })}
              />
            </div>
            <div className="settings-key-row">
              <select aria-label="Sound" value={settings.doneChimeId} onChange={(event) => llm.setDoneChimeSettings({ doneChimeId: event.target.value })}>
                {DONE_CHIMES.map((chime) => (
                  <option key={chime.id} value={chime.id}>
                    {chime.label}
                  </option>
                ))}
                <option value="custom">Custom…</option>
              </select>
              <button type="button" className="button" onClick={() => playChime(settings, { force: true })}>
                Preview
              </button>
            </div>
            {settings.doneChimeId === 'custom' && (
              <label className="button settings-file">
                Choose audio file
                <input
                  type="file"
                  accept="audio/*"
                  hidden
                  onChange={(event) => {
                    const file = event.target.files?.[0];
                    event.target.value = '';
                    if (!file) return;
                    readSoundFile(file).then(
                      (url) => {
                        llm.setDoneChimeSettings({ doneChimeCustomDataUrl: url });
                        setFileNote({ ok: true, text: 'Custom sound loaded.' });
                      },
                      (reason: Error) => setFileNote({ ok: false, text: reason.message }),
                    );
                  }}
                />
              </label>
            )}
            {fileNote && <p className={fileNote.ok ? 'settings-ok' : 'settings-error'}>{fileNote.text}</p>}
            <label className="settings-field">
              <span>Volume {Math.round(settings.doneChimeVolume * 100)}%</span>
              <input
                type="range"
                min={0}
                max={1}
                step={0.05}
                value={settings.doneChimeVolume}
                onChange={(event) => llm.setDoneChimeSettings({ doneChimeVolume: Number(event.target.value) })}
                onPointerUp={(event) => playChime({ ...settings, doneChimeVolume: Number((event.target as HTMLInputElement).value) }, { force: true })}
                onKeyUp={(event) => playChime({ ...settings, doneChimeVolume: Number((event.target as HTMLInputElement).value) }, { force: true })}
              />
            </label>
          </section>
          <section className="settings-menu-section">
            <strong>Built-in tools</strong>
            <span className="settings-note">Turn off tools you do not want.</span>
            {HOUSE_TOOLS.map((tool) => {
              const on = settings.houseTools[tool.id] !== false;
              return (
                <div key={tool.id} className="settings-switch-row">
                  <span>
                    {tool.label}
                    <span className="settings-note">{tool.detail}</span>
                  </span>
                  <button
                    type="button"
                    role="switch"
                    className="settings-switch"
                    aria-checked={on}
                    aria-label={`${on ? 'Disable' : 'Enable'} ${tool.label}`}
                    onClick={() => llm.setHouseToolEnabled(tool.id, !on)}
                  />
                </div>
              );
            })}
          </section>
        </div>,
          document.body,
        )}
    </>
  );
}
