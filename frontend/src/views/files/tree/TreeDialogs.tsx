// What the file tree opens over itself: the context menu, the delete
// question, the dialog that names a new file or folder, and the question
// before a browser folder's edits are written to disk.
import { CommitQuestion, type CommitQuestionRequest } from '../CommitQuestion';
import { ContextMenu, type ContextMenuProps } from '../../common/ContextMenu';
import { NameDialog, type NameDialogRequest } from './NameDialog';

export function TreeDialogs({
  menu,
  confirmDelete,
  nameDialog,
  onCloseNameDialog,
  commitQuestion,
}: {
  menu: Pick<ContextMenuProps, 'x' | 'y' | 'items' | 'onClose'> | null;
  confirmDelete: Required<Pick<ContextMenuProps, 'x' | 'y' | 'confirmItem' | 'onClose'>> | null;
  nameDialog: NameDialogRequest | null;
  onCloseNameDialog: () => void;
  commitQuestion: CommitQuestionRequest | null;
}) {
  return (
    <>
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={menu.onClose} label="File actions" />}
      {confirmDelete && (
        <ContextMenu x={confirmDelete.x} y={confirmDelete.y} items={[]} confirmItem={confirmDelete.confirmItem} onClose={confirmDelete.onClose} label="Delete" />
      )}
      {nameDialog && <NameDialog request={nameDialog} onClose={onCloseNameDialog} />}
      {commitQuestion && <CommitQuestion request={commitQuestion} />}
    </>
  );
}
