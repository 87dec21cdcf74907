// The folder rail chip of a chat and its sheet: the chat's main folder, the
// attached folders with their access, and the buttons that change them.
import { useEffect, useRef, useState } from 'react';

import { failureText } from '../../../core/bridge';
import {
  chatLaneAdoptFolder,
  chatLaneAttach,
  chatLaneBind,
  chatLaneDetach,
  pickFolderPath,
  readChatLaneBinding,
  type LaneBinding,
} from '../../../lanes/laneCommands';
import { folderLabelOf } from '../../../chat/roomsState';
import { WriteAccessSwitch } from '../../common/WriteAccessSwitch';

const LOG = '[chat-lane-folder-rail] ';
export const ATTACH_NEEDS_FOLDER = 'Select a project folder before attaching.';

export function FolderRailChip({
  chatId,
  soldered,
  allowAdopt = true,
  draftFolder,
}: {
  chatId: string;
  soldered: boolean;
  allowAdopt?: boolean;
  draftFolder?: string;
}) {
  const [binding, setBinding] = useState<LaneBinding | null>(null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    let live = true;
    readChatLaneBinding(chatId).then((b) => live && setBinding(b));
    return () => {
      live = false;
    };
  }, [chatId, open]);
  const folder = binding?.main?.folder ?? '';
  const locked = Boolean(folder) && (soldered || !allowAdopt);
  return (
    <div className="folder-rail">
      <button type="button" className="folder-rail-chip" data-locked={locked ? 'true' : 'false'} onClick={() => setOpen((o) => !o)}>
        {folder ? folderLabelOf(folder) : 'No Folder Connected'}
      </button>
      {open && (
        <FolderSheet
          chatId={chatId}
          binding={binding}
          soldered={soldered}
          allowAdopt={allowAdopt && !soldered}
          draftFolder={draftFolder}
          onBinding={setBinding}
          onClose={() => setOpen(false)}
        />
      )}
    </div>
  );
}

export function FolderSheet({
  chatId,
  binding,
  soldered,
  allowAdopt,
  draftFolder,
  onBinding,
  onClose,
}: {
  chatId: string;
  binding: LaneBinding | null;
  soldered: boolean;
  allowAdopt: boolean;
  draftFolder?: string;
  onBinding: (binding: LaneBinding | null) => void;
  onClose: () => void;
}) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    const onPress = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node) && !(event.target as Element)?.closest?.('.folder-rail-chip')) onClose();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('mousedown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onPress);
    };
  }, [onClose]);

  const after = async (answer: LaneBinding | null) => onBinding(answer ?? (await readChatLaneBinding(chatId)));
  const run = async (what: string, action: () => Promise<LaneBinding | null | undefined>) => {
    setError('');
    try {
      const answer = await action();
      if (answer !== undefined) await after(answer);
    } catch (failure) {
      console.warn(`${LOG}${what} failed:`, failure);
      setError(failureText(failure, 'Something went wrong.'));
    }
  };

  const main = binding?.main?.folder ?? '';
  const chooseMain = () =>
    run('adopt folder', async () => {
      const picked = await pickFolderPath();
      if (!picked) return undefined;
      return chatLaneAdoptFolder(chatId, picked);
    });
  const attach = () =>
    run('browse attach', async () => {
      let folder = main;
      if (!folder && draftFolder) {
        await chatLaneBind(chatId, draftFolder);
        folder = draftFolder;
      }
      if (!folder) throw new Error(ATTACH_NEEDS_FOLDER);
      const picked = await pickFolderPath();
      if (!picked) return undefined;
      return chatLaneAttach(chatId, picked, false);
    });

  return (
    <div ref={ref} className="folder-sheet" role="dialog" aria-label={allowAdopt ? 'Folder for this chat' : 'Folders connected to this chat…'}>
      <h4>{allowAdopt ? 'Folder for this chat' : 'Folders connected to this chat…'}</h4>
      {main && (
        <div className="folder-sheet-row">
          <span className="folder-sheet-name">{folderLabelOf(main)}</span>
          {allowAdopt && !soldered ? (
            <span className="folder-sheet-badge">This chat</span>
          ) : (
            <span className="folder-sheet-badge" title={'This chat is bound to this folder.\nFork to re-bind to new folder.'}>
              Primary
            </span>
          )}
        </div>
      )}
      {(binding?.attached ?? []).map((entry) => (
        <div key={entry.folder} className="folder-sheet-row">
          <span className="folder-sheet-name" title={entry.folder}>
            {folderLabelOf(entry.folder)}
          </span>
          <button type="button" onClick={() => void run('detach', () => chatLaneDetach(chatId, entry.folder))}>
            Remove
          </button>
          <WriteAccessSwitch
            folderName={folderLabelOf(entry.folder)}
            writable={entry.isWritable}
            onChange={(next) => void run('permission toggle', () => chatLaneAttach(chatId, entry.folder, next))}
          />
        </div>
      ))}
      <div className="folder-sheet-actions">
        {allowAdopt && (
          <>
            <button type="button" onClick={() => void chooseMain()}>
              {main ? 'Choose a different folder' : 'Choose folder'}
            </button>
            <button type="button" onClick={() => void run('drop folder', () => chatLaneAdoptFolder(chatId, ''))}>
              No folder
            </button>
          </>
        )}
        <button type="button" disabled={!main && !draftFolder} onClick={() => void attach()}>
          Connect additional folder
        </button>
      </div>
      {error && (
        <p className="folder-sheet-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
