// The desk's folder chip: the run's main folder and the extra folders it may
// read (or write), kept in the desk's draft until the run starts.
import { useEffect, useRef, useState } from 'react';

import { failureText } from '../../../core/bridge';
import { folderLabelOf } from '../../../chat/roomsState';
import { pickFolderPath } from '../../../lanes/laneCommands';
import { attachFolder, chooseMainFolder, dropFolder, toggleWritable, type AttachedFolder } from './deskRules';
import { WriteAccessSwitch } from '../../common/WriteAccessSwitch';

export const PICK_FAILED = 'Could not choose a folder.';

export function DeskFolderChip({
  folder,
  attached,
  disabled,
  onFolder,
  onAttached,
  onError,
}: {
  folder: string;
  attached: readonly AttachedFolder[];
  disabled: boolean;
  onFolder: (folder: string) => void;
  onAttached: (attached: AttachedFolder[]) => void;
  onError: (message: string) => void;
}) {
  const [open, setOpen] = useState(false);
  const sheet = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (sheet.current && !sheet.current.contains(target) && !target?.closest?.('.roduzazed-desk-folder')) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  const pick = async (): Promise<string | null> => {
    try {
      return await pickFolderPath();
    } catch (reason) {
      onError(failureText(reason, PICK_FAILED));
      return null;
    }
  };
  const chooseMain = async () => {
    const picked = await pick();
    if (!picked) return;
    onFolder(picked);
    onAttached(chooseMainFolder(attached, picked));
  };
  const attach = async () => {
    const picked = await pick();
    if (picked) onAttached(attachFolder(attached, folder, picked));
  };

  if (!folder) {
    return (
      <button
        type="button"
        className="roduzazed-desk-folder roduzazed-desk-folder-empty"
        title="Choose a workspace folder"
        aria-label="Choose folder for this Roduzazed run"
        disabled={disabled}
        onClick={() => void chooseMain()}
      >
        Choose folder
      </button>
    );
  }
  return (
    <div className="folder-rail roduzazed-desk-folder-rail">
      <button type="button" className="folder-rail-chip roduzazed-desk-folder" title={folder} disabled={disabled} onClick={() => setOpen((value) => !value)}>
        {folderLabelOf(folder)}
        {attached.length > 0 ? ` +${attached.length}` : ''}
      </button>
      {open && (
        <div ref={sheet} className="folder-sheet" role="dialog" aria-label="Folders for this Roduzazed run">
          <div className="folder-sheet-row">
            <span className="folder-sheet-name" title={folder}>
              {folderLabelOf(folder)}
            </span>
            <span className="folder-sheet-badge">Main</span>
          </div>
          {attached.map((entry) => (
            <div key={entry.folder} className="folder-sheet-row">
              <span className="folder-sheet-name" title={entry.folder}>
                {folderLabelOf(entry.folder)}
              </span>
              <button type="button" onClick={() => onAttached(dropFolder(attached, entry.folder))}>
                Remove
              </button>
              <WriteAccessSwitch folderName={folderLabelOf(entry.folder)} writable={entry.isWritable} onChange={() => onAttached(toggleWritable(attached, entry.folder))} />
            </div>
          ))}
          <div className="folder-sheet-actions">
            <button type="button" onClick={() => void chooseMain()}>
              Choose a different folder
            </button>
            <button type="button" onClick={() => void attach()}>
              Connect additional folder
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
