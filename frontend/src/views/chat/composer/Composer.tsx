// The message box under a chat: text, images, files and path chips, paste
// and drop, dictation, the queued follow-up, the "@roduzazed" mention and
// briefing for a Lite takeover, interjections while Lite runs the chat, the
// question cards, approval bar and (outside the desktop) credential requests
// above it, and the meta row below the desk and split composers. A send starts a host chat turn in the core.
import { useRef, useState } from 'react';

import { isDesktopShell } from '../../../core/bridge';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { ModelPicker } from '../../settings/ModelPicker';
import { SettingsMenu } from '../../settings/SettingsMenu';
import { useChatTurnActions } from '../../../turn/chatRuntime';
import { useQueuedSend } from '../../../turn/queuedSends';
import { canChatSend, hasAnyProvider, useTurnSettingsRevision } from '../../../turn/turnSettings';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../../workspace/store';
import { useChatDraft } from './chatDrafts';
import { ComposerAttachments } from './ComposerAttachments';
import { ComposerButtons } from './ComposerButtons';
import { ComposerInput } from './ComposerInput';
import { composerInputHandlers, composerSend, type ComposerContext } from './composerHandlers';
import { ComposerAbove } from './ComposerAbove';
import type { ComposerSurface } from './composerSurface';
import { composerFace } from './composerFace';
import { findMention, hintBrief } from './roduzazedMention';
import { useComposerAttachments } from './useComposerAttachments';
import { useComposerBoxSize, useRewindIntoBox } from './useComposerBox';
import { useComposerLite } from './useComposerLite';
import { useComposerPlatform } from './useComposerPlatform';
import { useSendNowWindow } from './useSendNowWindow';
import { useComposerVoice } from './voice/useComposerVoice';
import { VoiceStage } from './voice/VoiceStage';

const NO_CHIPS: readonly string[] = Object.freeze([]);

// The page never lets a dropped file replace it.
if (typeof window !== 'undefined') {
  const ignore = (event: Event) => event.preventDefault();
  window.addEventListener('dragover', ignore);
  window.addEventListener('drop', ignore);
}

export function Composer({ chatId, surface = 'desk', folder = '' }: { chatId: string; surface?: ComposerSurface; folder?: string }) {
  const desktop = isDesktopShell();
  useTurnSettingsRevision();
  const actions = useWorkspaceActions();
  const { chips, storePlatform, desktopFolder } = useWorkspaceSelector((s) => ({
    chips: s.chatChips[chatId] ?? NO_CHIPS,
    storePlatform: s.platform,
    desktopFolder: s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : '',
  }));
  const generating = useGeneratingChats().has(chatId);
  const queued = useQueuedSend(chatId);
  const runtime = useChatTurnActions();
  const [draft, setDraft] = useChatDraft(chatId);
  const [voiceUsed, setVoiceUsed] = useState(false);
  const { images, files, setImages, setFiles, addFiles, addImage, removeImage, removeFile } = useComposerAttachments();
  const [dragging, setDragging] = useState(false);
  const platform = useComposerPlatform(storePlatform);
  const box = useRef<HTMLTextAreaElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);

  const canSend = canChatSend(chatId);
  const chatFolder = surface === 'side' ? folder : desktopFolder;
  const lite = useComposerLite(chatId, chatFolder);
  const { briefing, setBriefing } = lite;
  const interjecting = lite.mode === 'interject';
  const liteStarting = useRef(false);

  const recorder = useComposerVoice(setDraft, setVoiceUsed);

  const inSendNow = useSendNowWindow(queued);

  // A rewind gives the message back to the box.
  useRewindIntoBox(chatId, box, setDraft, setImages);

  // The box grows with its content; the composer's height is published for the feed.
  useComposerBoxSize(box, panel, [draft, images.length, files.length, chips.length, briefing]);

  const hasContent = (briefing || draft.trim() !== '' || recorder.recording || images.length > 0 || files.length > 0 || chips.length > 0) && (!desktopFolder || Boolean(chatId));

  const attachments = { images, files, setImages, setFiles, addFiles, addImage };
  const ctx: ComposerContext = {
    chatId, surface, folder, desktop, desktopFolder, chatFolder, chips, draft, setDraft, voiceUsed, setVoiceUsed, attachments,
    canSend, generating, queued, inSendNow, hasContent, lite, liteStarting, recorder, runtime, actions, platform,
  };
  const { send, stopDictationAndSend, stopTurn, onSendButton } = composerSend(ctx);

  const mention = lite.mode === 'offer' && !briefing ? findMention(draft) : null;

  const { onKeyDown, onChange, onPaste, onDrop } = composerInputHandlers(ctx, { mention, setDragging, send, stopDictationAndSend, stopTurn });

  const { sendTitle, showsStop, sendDisabled, placeholder, micTitle, wouldQueue, showsHint } = composerFace({
    desktop, surface, folder, draft, queued, inSendNow, generating, hasContent, canSend, briefing, liteMode: lite.mode, anyProvider: hasAnyProvider(), mention, recorder,
  });
  const startBriefing = () => {
    setDraft(hintBrief(draft));
    setBriefing(true);
    box.current?.focus();
  };

  return (
    <div
      ref={panel}
      className={`composer composer-${surface}${dragging ? ' composer-dragging' : ''}`}
      data-testid="composer"
      data-chat-id={chatId}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={onDrop}
    >
      <ComposerAbove
        chatId={chatId}
        surface={surface}
        desktop={desktop}
        interjecting={interjecting}
        briefing={briefing}
        onCancelBriefing={() => setBriefing(false)}
        onStartBriefing={showsHint ? startBriefing : null}
      />
      <ComposerAttachments images={images} files={files} chips={chips} onRemoveImage={removeImage} onRemoveFile={removeFile} onRemoveChip={(chip) => actions.removeChatChip(chatId, chip)} />
      {recorder.error && <div className="composer-mic-error" role="alert">{recorder.error}</div>}
      <div className="composer-box">
        {recorder.captureActive ? (
          <VoiceStage status={recorder.status} seconds={recorder.seconds} stream={recorder.stream} level={recorder.level} />
        ) : (
          <ComposerInput
            boxRef={box}
            draft={draft}
            placeholder={placeholder}
            briefing={briefing}
            ghost={mention?.ghost ?? null}
            wouldQueue={wouldQueue}
            onChange={onChange}
            onKeyDown={onKeyDown}
            onPaste={(event) => void onPaste(event)}
          />
        )}
        <ComposerButtons
          chatId={chatId}
          surface={surface}
          desktop={desktop}
          desktopFolder={desktopFolder}
          attachedCount={images.length + files.length}
          onFiles={addFiles}
          recording={recorder.recording}
          micTitle={micTitle}
          onMic={() => recorder.toggle()}
          liveJobId={interjecting ? lite.liveJobId : null}
          canInterjectNow={hasContent && canSend}
          onInterjectNow={() => send({ now: true })}
          showsSendNowHint={inSendNow && !draft.trim()}
          showsStop={showsStop}
          sendTitle={sendTitle}
          sendDisabled={sendDisabled}
          onSend={onSendButton}
        />
      </div>
      {surface !== 'side' && (
        <div className="composer-meta">
          <ModelPicker chatId={chatId} />
          <SettingsMenu />
        </div>
      )}
      {dragging && <div className="composer-drop">Drop files or images here</div>}
    </div>
  );
}