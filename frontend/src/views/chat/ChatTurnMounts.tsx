// What fills a chat lane's two places: the transcript of the chat and its
// composer (src/views/chat/transcript/, src/views/chat/composer/).
import { useEffect, type ReactNode } from 'react';

import { useChatLaneBinding } from '../../lanes/useChatLaneBinding';
import { useWorkspaceSelector } from '../../workspace/store';
import { Composer } from './composer/Composer';
import { preloadMessageRenderer } from './transcript/MessageMarkdown';
import { ThreadFeedView } from './transcript/ThreadFeedView';
import './turn.css';

type Surface = 'desk' | 'side' | 'split';

export function ChatTranscriptMount({ chatId, surface, title, emptyAction }: { chatId: string; surface: Surface; title?: string; emptyAction?: ReactNode }) {
  const binding = useChatLaneBinding(surface === 'side' ? chatId : '');
  const { root, name, browserFolder } = useWorkspaceSelector((s) => ({
    root: s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : '',
    name: s.desktopWorkspace?.active ? s.projectName : '',
    // The browser edition's open folder (a working copy, with no path on the machine).
    browserFolder: !s.desktopWorkspace?.active && s.opfsRootHandle && s.linkStatus === 'disconnected' ? s.projectName : '',
  }));
  useEffect(() => preloadMessageRenderer(), []);
  const folder = surface === 'side' ? binding.folder : root;
  // A side chat names its folder once its binding is read: "No Folder Selected" only when it has none.
  const sideName = binding.status === 'loading' ? '' : binding.folder.split('/').filter(Boolean).pop() || 'No Folder Selected';
  const folderName = surface === 'side' ? sideName : name || browserFolder;
  return (
    <ThreadFeedView
      chatId={chatId}
      laneForm={surface !== 'desk'}
      root={folder}
      workspaceName={folderName}
      folderOpen={Boolean(folder) || (surface !== 'side' && Boolean(browserFolder))}
      emptyAction={
        title || emptyAction ? (
          <>
            {title && surface !== 'desk' && <p className="chat-transcript-title">{title}</p>}
            {emptyAction}
          </>
        ) : undefined
      }
    />
  );
}

export function ChatComposerMount({ chatId, surface }: { chatId: string; surface: Surface }) {
  const binding = useChatLaneBinding(surface === 'side' ? chatId : '');
  return <Composer chatId={chatId} surface={surface} folder={binding.folder} />;
}
