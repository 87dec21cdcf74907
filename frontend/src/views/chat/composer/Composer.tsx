// The message box under a chat: text, images, files and path chips, paste
// and drop, dictation, the queued follow-up, the "@roduzazed" mention and
// briefing for a Lite takeover, interjections while Lite runs the chat, the
// question cards, approval bar and (outside the desktop) credential requests
// above it, and the meta row below the desk and split composers. A send starts a host chat turn in the core.
import { Suspense, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { lazyPart } from '../../../core/lazyPart';

import { isDesktopShell } from '../../../core/bridge';
import { useLlmSettings } from '../../../llm/LlmProvider';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { ModelPicker } from '../../settings/ModelPicker';
import { SettingsMenu } from '../../settings/SettingsMenu';
import { onRewoundMessage } from '../../../threads/rewoundMessages';
import { useChatTurnActions } from '../../../turn/chatRuntime';
import { queueSend, sendQueuedNow, useQueuedSend, useQueuedSends } from '../../../turn/queuedSends';
import { canChatSend, hasAnyProvider, useTurnSettingsRevision } from '../../../turn/turnSettings';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../../workspace/store';
import { readClipboardPaths } from '../../../workspace/tools/osActions';
import { ApprovalBar, QuestionStrip } from '../gates/GateViews';
import { useChatDraft } from './chatDrafts';
import { ComposerAttachments } from './ComposerAttachments';
import { BriefingNote, LiteHint, QueuedRow } from './ComposerNotes';
import { composeMessage, FILE_PICKER_ACCEPT, MAX_IMAGES, relativeToFolder } from './composerMessage';
import { interjectLite, startLiteTakeover, takeLiteControl } from './composerLite';
import type { ComposerSurface } from './composerSurface';
import { micTitleOf, placeholderOf, sendTitleOf } from './composerTitles';
import { sendKeysOptions, sendRouteOf } from './liteComposer';
import { briefingStart, completionFor, findMention, hintBrief, showsLiteHint } from './roduzazedMention';
import { Icon } from '../icons';
import { SpeechStatusRow } from './SpeechStatusRow';
import { useComposerAttachments } from './useComposerAttachments';
import { useComposerLite } from './useComposerLite';
import { useComposerPlatform } from './useComposerPlatform';
import { useSendNowWindow } from './useSendNowWindow';
import { useVoiceRecorder } from './voice/useVoiceRecorder';
import { VoiceStage } from './voice/VoiceStage';
import { YoloChip } from './YoloChip';

// The agent's credential requests exist only outside the desktop; their cards are fetched there.
const CredentialCards = lazyPart(() => import('./CredentialCards').then((module) => ({ default: module.CredentialCards })));

const BOX_MAX = 160;
const NO_CHIPS: readonly string[] = Object.freeze([]);

// The page never lets a dropped file replace it.
if (typeof window !== 'undefined') {
  const ignore = (event: Event) => event.preventDefault();
  window.addEventListener('dragover', ignore);
  window.addEventListener('drop', ignore);
}

export function Composer({ chatId, surface = 'desk', folder = '' }: { chatId: string; surface?: ComposerSurface; folder?: string }) {
  const desktop = isDesktopShell();
  const llm = useLlmSettings();
  useTurnSettingsRevision();
  const actions = useWorkspaceActions();
  const { chips, storePlatform, desktopFolder } = useWorkspaceSelector((s) => ({
    chips: s.chatChips[chatId] ?? NO_CHIPS,
    storePlatform: s.platform,
    desktopFolder: s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : '',
  }));
  const generating = useGeneratingChats().has(chatId);
  const queued = useQueuedSend(chatId);
  const queue = useQueuedSends(chatId);
  const runtime = useChatTurnActions();
  const [draft, setDraft] = useChatDraft(chatId);
  const [voiceUsed, setVoiceUsed] = useState(false);
  const { images, files, setImages, setFiles, addFiles, addImage, removeImage, removeFile } = useComposerAttachments();
  const [dragging, setDragging] = useState(false);
  const platform = useComposerPlatform(storePlatform);
  const box = useRef<HTMLTextAreaElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const picker = useRef<HTMLInputElement | null>(null);

  const canSend = canChatSend(chatId);
  const chatFolder = surface === 'side' ? folder : desktopFolder;
  const lite = useComposerLite(chatId, chatFolder);
  const { briefing, setBriefing } = lite;
  const interjecting = lite.mode === 'interject';
  const liteStarting = useRef(false);

  const recorder = useVoiceRecorder({
    settings: llm.llmSettings,
    unavailableMessage: 'Connect an OpenRouter key and choose a transcription model in the key menu.',
    onTranscript: (piece) => {
      setDraft((current) => (current ? `${current} ${piece}` : piece));
      setVoiceUsed(true);
    },
  });

  const inSendNow = useSendNowWindow(queued);

  // A rewind gives the message back to the box.
  useEffect(
    () =>
      onRewoundMessage(chatId, (message) => {
        setDraft(message.content);
        setImages(message.images.slice(0, MAX_IMAGES));
        box.current?.focus();
      }),
    [chatId],
  );

  // The box grows with its content up to 160 px; the composer's height is published for the feed.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(BOX_MAX, element.scrollHeight)}px`;
    const host = panel.current;
    const parent = host?.offsetParent as HTMLElement | null;
    if (host && parent) parent.style.setProperty('--vantor-composer-h', `${host.offsetHeight}px`);
  }, [draft, images.length, files.length, chips.length, briefing]);

  const hasContent = (briefing || draft.trim() !== '' || recorder.recording || images.length > 0 || files.length > 0 || chips.length > 0) && (!desktopFolder || Boolean(chatId));

  const clear = () => {
    setDraft('');
    setVoiceUsed(false);
    setImages([]);
    setFiles([]);
  };

  const send = (options: { now?: boolean; afterDictation?: boolean } = {}, draftOverride?: string) => {
    const current = draftOverride ?? draft;
    if (!options.afterDictation && !hasContent && !current.trim()) return;
    if (!canSend || !chatId) return;
    const route = sendRouteOf(lite.mode, briefing, current);
    if (route.kind === 'brief') {
      setBriefing(true);
      setDraft('');
      return;
    }
    if (route.kind === 'start') {
      if (liteStarting.current) return;
      liteStarting.current = true;
      void startLiteTakeover({ threadId: chatId, triggerQuery: route.triggerQuery, folder: chatFolder }).then((started) => {
        liteStarting.current = false;
        if (!started) return;
        setBriefing(false);
        clear();
      });
      return;
    }
    const composed = composeMessage({ draft: current, chips, files, images, voiceUsed });
    // Lite hears words only: images alone stay in the box.
    if (route.kind === 'interject' && !composed.text.trim()) return;
    if (chips.length > 0) actions.clearChatChips(chatId);
    clear();
    if (route.kind === 'interject') {
      if (lite.liveJobId) void interjectLite({ threadId: chatId, jobId: lite.liveJobId, text: composed.text, now: options.now === true });
      return;
    }
    const sendOptions = {
      modelContent: composed.modelContent,
      workspaceRoot: surface === 'side' ? folder : undefined,
      attachedPaths: composed.attachedPaths,
    };
    const run = () => void runtime.sendMessage({ chatId, text: composed.text, images: composed.images ?? [], ...sendOptions });
    if (generating) queueSend(chatId, composed.text, composed.images ?? [], { ...sendOptions, metadata: composed.metadata }, run);
    else run();
  };

  const stopDictationAndSend = async () => {
    if (!canSend || !recorder.hasProvider) return;
    const spoken = await recorder.stop();
    const next = spoken ? (draft ? `${draft} ${spoken}` : spoken) : draft;
    if (next.trim() || voiceUsed || spoken) send({ afterDictation: true }, next);
  };

  const stopTurn = () => void runtime.stopGenerating(chatId);

  const onSendButton = (event: MouseEvent<HTMLButtonElement>) => {
    if (recorder.recording) return void stopDictationAndSend();
    if (interjecting) {
      if (hasContent) send({ now: sendKeysOptions(event, platform, lite.mode).now });
      return;
    }
    if (recorder.captureActive) return;
    if (desktop && generating && queued && !draft.trim()) {
      if (inSendNow) sendQueuedNow(queued);
      else stopTurn();
      return;
    }
    if (generating && hasContent && canSend) return send();
    if (generating) return stopTurn();
    send();
  };

  const mention = lite.mode === 'offer' && !briefing ? findMention(draft) : null;

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Escape' && briefing) {
      setBriefing(false);
      return;
    }
    if (event.key === 'Escape' && generating && !event.repeat) {
      event.preventDefault();
      stopTurn();
      return;
    }
    const completion = completionFor(draft, mention, {
      key: event.key,
      metaKey: event.metaKey,
      ctrlKey: event.ctrlKey,
      altKey: event.altKey,
      caretAtEnd: event.currentTarget.selectionStart === draft.length,
    });
    if (completion) {
      event.preventDefault();
      setDraft(completion.draft);
      if (completion.briefing) setBriefing(true);
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.repeat) {
      event.preventDefault();
      if (recorder.recording) return void stopDictationAndSend();
      if (recorder.captureActive) return;
      if (desktop && generating && queued && !draft.trim() && inSendNow) {
        sendQueuedNow(queued);
        return;
      }
      send({ now: sendKeysOptions(event, platform, lite.mode).now });
      return;
    }
    if ((event.key === 'm' || event.key === 'M') && event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      recorder.toggle();
    }
  };

  const onChange = (value: string) => {
    const rest = lite.mode === 'offer' && !briefing ? briefingStart(value) : null;
    if (rest !== null) {
      setBriefing(true);
      setDraft(rest);
      return;
    }
    setDraft(value);
  };

  const onPaste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const items = Array.from(event.clipboardData.items ?? []);
    const pasted = items.map((item) => (item.kind === 'file' ? item.getAsFile() : null)).filter((file): file is File => file !== null);
    const plain = event.clipboardData.getData('text/plain');
    if (!desktop) {
      if (pasted.length === 0) return;
      event.preventDefault();
      const accepted = await addFiles(pasted);
      if (!accepted && plain) setDraft((current) => current + plain);
      return;
    }
    const hasImage = pasted.some((file) => file.type.startsWith('image/'));
    if (pasted.length === 0 && !hasImage && plain) return;
    event.preventDefault();
    const target = event.currentTarget;
    const caret = target.selectionStart ?? draft.length;
    const clipboard = await readClipboardPaths();
    let accepted = 0;
    if (hasImage) accepted = await addFiles(pasted);
    else if (clipboard.image) {
      const type = clipboard.image.mimeType;
      addImage({ url: `data:${type};base64,${clipboard.image!.dataBase64}`, name: `pasted-image.${type === 'image/jpeg' ? 'jpg' : 'png'}`, type });
      accepted = 1;
    } else if (clipboard.paths.length) {
      for (const path of clipboard.paths) actions.addChatChip(chatId, relativeToFolder(path, desktopFolder));
      accepted = clipboard.paths.length;
    } else if (pasted.length) accepted = await addFiles(pasted);
    if (!accepted && plain) setDraft((current) => current.slice(0, caret) + plain + current.slice(caret));
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    void addFiles(Array.from(event.dataTransfer.files ?? []));
  };

  // A queued follow-up is sent at once by the button only within its window; after that the
  // button stops the turn, and says so.
  const sendsQueuedNow = desktop && Boolean(queued) && !draft.trim() && inSendNow;
  const sendTitle = sendTitleOf({ generating, sendsQueuedNow, hasContent, canSend, briefing, interject: interjecting });
  const showsStop = generating && !hasContent && !sendsQueuedNow && !interjecting;
  const sendDisabled = !((generating && !interjecting) || (hasContent && canSend));
  const placeholder = placeholderOf({ briefing, canSend, surface, folder, anyProvider: hasAnyProvider(), interject: interjecting });
  const micTitle = micTitleOf(recorder);
  const wouldQueue = generating && hasContent && canSend && !recorder.captureActive && !mention?.ghost && sendRouteOf(lite.mode, briefing, draft).kind === 'turn';
  const showsHint = showsLiteHint(mention);
  const startBriefing = () => {
    setDraft(hintBrief(draft));
    setBriefing(true);
    box.current?.focus();
  };
  const compact = surface === 'side';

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
      {!interjecting && <QuestionStrip chatId={chatId} />}
      <ApprovalBar chatId={chatId} compact={compact} />
      {!desktop && (
        <Suspense fallback={null}>
          <CredentialCards chatId={chatId} isDesk={surface === 'desk'} />
        </Suspense>
      )}
      <SpeechStatusRow />
      {queue.map((entry) => (
        <QueuedRow key={entry.id} queued={entry} />
      ))}
      {briefing && <BriefingNote onCancel={() => setBriefing(false)} />}
      {showsHint && <LiteHint onClick={startBriefing} />}
      <ComposerAttachments images={images} files={files} chips={chips} onRemoveImage={removeImage} onRemoveFile={removeFile} onRemoveChip={(chip) => actions.removeChatChip(chatId, chip)} />
      {recorder.error && (
        <div className="composer-mic-error" role="alert">
          {recorder.error}
        </div>
      )}
      <div className="composer-box">
        {recorder.captureActive ? (
          <VoiceStage status={recorder.status} seconds={recorder.seconds} stream={recorder.stream} level={recorder.level} />
        ) : (
          <div className="composer-input">
            <textarea
              ref={box}
              value={draft}
              rows={1}
              placeholder={placeholder}
              aria-label={briefing ? 'Brief Roduzazed on what you want done' : 'Message'}
              data-testid="composer-input"
              onChange={(event) => onChange(event.target.value)}
              onKeyDown={onKeyDown}
              onPaste={(event) => void onPaste(event)}
            />
            {mention?.ghost && (
              <span className="composer-ghost" aria-hidden="true">
                <span className="composer-ghost-typed">{draft}</span>
                {mention.ghost}
              </span>
            )}
            {wouldQueue && !mention?.ghost && (
              <span className="composer-ghost composer-ghost-queue" aria-hidden="true">
                <span className="composer-ghost-typed">{draft}</span> (Send to queue)
              </span>
            )}
          </div>
        )}
        <div className="composer-buttons">
          <input ref={picker} type="file" multiple hidden accept={FILE_PICKER_ACCEPT} onChange={(event) => void addFiles(Array.from(event.target.files ?? [])).then(() => (event.target.value = ''))} />
          <button type="button" className="composer-attach" title="Attach files or images (or drag & drop / paste)" aria-label="Attach files or images" onClick={() => picker.current?.click()}>
            <Icon name="clip" />
            {images.length + files.length > 0 ? ` ${images.length + files.length}` : ''}
          </button>
          <button type="button" className={`composer-mic${recorder.recording ? ' composer-mic-on' : ''}`} title={micTitle} aria-label={micTitle} onClick={() => recorder.toggle()}>
            <Icon name="mic" />
          </button>
          {desktop && desktopFolder && surface !== 'side' && <YoloChip chatId={chatId} short={false} />}
          {desktop && surface === 'side' && <YoloChip chatId={chatId} short />}
          {interjecting && lite.liveJobId && (
            <>
              <button type="button" className="composer-take-control" data-testid="composer-take-control" onClick={() => void takeLiteControl(lite.liveJobId ?? '')}>
                Take control
              </button>
              <button
                type="button"
                className="composer-interject-now"
                data-testid="composer-interject-now"
                title="Interject now — cut the current turn"
                aria-label="Interject now — cut the current turn"
                disabled={!(hasContent && canSend)}
                onClick={() => send({ now: true })}
              >
                Now
              </button>
            </>
          )}
          {inSendNow && !draft.trim() && <span className="composer-hint">Enter again to send now</span>}
          <button type="button" className={`composer-send${showsStop ? ' composer-stop' : ''}`} data-testid="composer-send" data-send-button title={sendTitle} aria-label={sendTitle} disabled={sendDisabled} onClick={onSendButton}>
            <Icon name={showsStop ? 'stopSquare' : 'arrowUp'} />
          </button>
        </div>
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