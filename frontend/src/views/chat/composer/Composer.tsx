// The message box under a chat: text, images, files and path chips, paste
// and drop, dictation, the queued follow-up, the "@roduzazed" mention, the
// question cards and approval bar above it, and the meta row below the desk
// and split composers. A send starts a host chat turn in the core.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';

import { invokeCore, isDesktopShell } from '../../../core/bridge';
import { useLlmSettings } from '../../../llm/LlmProvider';
import { useGeneratingChats } from '../../../lanes/generatingChats';
import { ModelPicker } from '../../settings/ModelPicker';
import { SettingsMenu } from '../../settings/SettingsMenu';
import { onRewoundMessage } from '../../../threads/rewoundMessages';
import { startHumanHostChatTurn, stopHostChatTurn } from '../../../turn/hostTurn/hostTurnCommands';
import { queueSend, takeAndSendQueued, useQueuedSend, withinSendNowWindow, dropQueuedSend } from '../../../turn/queuedSends';
import { canChatSend, hasAnyProvider, setChatYolo, turnProviderRecord, turnToolPreferences, useChatYolo, useTurnSettingsRevision } from '../../../turn/turnSettings';
import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { useWorkspaceSelector } from '../../../workspace/store';
import { readClipboardPaths } from '../../../workspace/tools/osActions';
import { ApprovalBar, QuestionStrip } from '../gates/GateViews';
import { TTS_STATE_EVENT, TTS_STOP_EVENT, type SpeechState } from '../transcript/navigation/readAloud';
import {
  acceptanceOf,
  briefingStart,
  completeMention,
  composeMessage,
  FILE_PICKER_ACCEPT,
  findMention,
  MAX_FILES,
  MAX_IMAGES,
  modifierHeld,
  platformOf,
  relativeToFolder,
  type ComposerFile,
  type ComposerImage,
  type Platform,
} from './composerMessage';
import { Icon } from '../icons';
import { useVoiceRecorder } from './voice/useVoiceRecorder';
import { VoiceStage } from './voice/VoiceStage';

export type ComposerSurface = 'desk' | 'side' | 'split';

const BOX_MAX = 160;
const NO_CHIPS: readonly string[] = Object.freeze([]);

function readAs(file: File, kind: 'image' | 'text'): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error);
    if (kind === 'image') reader.readAsDataURL(file);
    else reader.readAsText(file);
  });
}

let platformAnswer: Promise<string> | null = null;
function corePlatform(): Promise<string> {
  if (!platformAnswer) platformAnswer = isDesktopShell() ? invokeCore<string>('vantor_desktop_platform').then((value) => (typeof value === 'string' ? value : ''), () => '') : Promise.resolve('');
  return platformAnswer;
}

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
  const yolo = useChatYolo(chatId);
  const [draft, setDraft] = useState('');
  const [voiceUsed, setVoiceUsed] = useState(false);
  const [briefing, setBriefing] = useState(false);
  const [images, setImages] = useState<ComposerImage[]>([]);
  const [files, setFiles] = useState<ComposerFile[]>([]);
  const [dragging, setDragging] = useState(false);
  const [platform, setPlatform] = useState<Platform>(() => platformOf(storePlatform ?? navigator.platform));
  const [speechState, setSpeechState] = useState<SpeechState | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const box = useRef<HTMLTextAreaElement | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const picker = useRef<HTMLInputElement | null>(null);

  const canSend = canChatSend(chatId);
  const chatFolder = surface === 'side' ? folder : desktopFolder;

  useEffect(() => {
    let live = true;
    void corePlatform().then((answer) => live && setPlatform(platformOf(answer || storePlatform || navigator.platform)));
    return () => {
      live = false;
    };
  }, [storePlatform]);

  const recorder = useVoiceRecorder({
    settings: llm.llmSettings,
    unavailableMessage: 'Connect an OpenRouter key and choose a transcription model in the key menu.',
    onTranscript: (piece) => {
      setDraft((current) => (current ? `${current} ${piece}` : piece));
      setVoiceUsed(true);
    },
  });

  // The send-now window of a queued follow-up.
  useEffect(() => {
    if (!queued) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 250);
    const stop = setTimeout(() => clearInterval(timer), 2100);
    return () => {
      clearInterval(timer);
      clearTimeout(stop);
    };
  }, [queued]);
  const inSendNow = withinSendNowWindow(queued, now);

  useEffect(() => {
    const onState = (event: Event) => setSpeechState((event as CustomEvent<SpeechState>).detail ?? null);
    window.addEventListener(TTS_STATE_EVENT, onState);
    return () => window.removeEventListener(TTS_STATE_EVENT, onState);
  }, []);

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

  const sendNow = useCallback(
    async (message: string, sentImages: { url: string; name: string }[], options: { modelContent?: string; workspaceRoot?: string; attachedPaths?: string[] }) => {
      try {
        const [record, prefs] = await Promise.all([turnProviderRecord(chatId), turnToolPreferences(chatId)]);
        await startHumanHostChatTurn({
          chatId,
          text: message,
          images: sentImages,
          workspaceRoot: options.workspaceRoot,
          modelContent: options.modelContent,
          llm: record,
          wakeToolPrefs: prefs,
          attachedPaths: options.attachedPaths,
        });
      } catch (error) {
        console.warn('[desk-chat] Host turn failed to start:', (error as Error)?.message ?? error);
      }
    },
    [chatId],
  );

  const startLite = async (triggerQuery: string) => {
    try {
      const [record, prefs] = await Promise.all([turnProviderRecord(chatId), turnToolPreferences(chatId)]);
      await invokeCore('vantor_roduzazed_lite_start', { request: { threadId: chatId, triggerQuery, workspaceRoot: chatFolder || undefined, llm: record, wakeToolPrefs: prefs } });
    } catch (error) {
      console.warn('[roduzazed-lite] Start failed:', (error as Error)?.message ?? error);
    }
  };

  const send = (options: { queue?: boolean; now?: boolean; afterDictation?: boolean } = {}, draftOverride?: string) => {
    const current = draftOverride ?? draft;
    if (!options.afterDictation && !hasContent && !current.trim()) return;
    if (!canSend || !chatId) return;
    const mentionAllowed = desktop && Boolean(chatFolder);
    if (mentionAllowed) {
      const trigger = briefing ? current.trim() : findMention(current)?.triggerQuery;
      if (!briefing && findMention(current) && trigger === '') {
        setBriefing(true);
        return;
      }
      if (trigger) {
        setBriefing(false);
        clear();
        void startLite(trigger);
        return;
      }
    }
    const composed = composeMessage({ draft: current, chips, files, images, voiceUsed });
    if (chips.length > 0) actions.clearChatChips(chatId);
    clear();
    const sendOptions = {
      modelContent: composed.modelContent,
      workspaceRoot: surface === 'side' ? folder : undefined,
      attachedPaths: composed.attachedPaths,
    };
    const run = () => void sendNow(composed.text, composed.images ?? [], sendOptions);
    if (generating) queueSend(chatId, composed.text, composed.images ?? [], { ...sendOptions, metadata: composed.metadata }, run);
    else run();
    void options;
  };

  const stopDictationAndSend = async () => {
    if (!canSend || !recorder.hasProvider) return;
    const spoken = await recorder.stop();
    const next = spoken ? (draft ? `${draft} ${spoken}` : spoken) : draft;
    if (next.trim() || voiceUsed || spoken) send({ afterDictation: true }, next);
  };

  const stopTurn = () => {
    dropQueuedSend(chatId);
    void stopHostChatTurn(chatId).catch((error) => console.warn('[desk-chat] Stop failed:', error));
  };

  const onSendButton = () => {
    if (recorder.recording) return void stopDictationAndSend();
    if (recorder.captureActive) return;
    if (desktop && generating && queued && !draft.trim()) {
      if (inSendNow) takeAndSendQueued(chatId);
      else stopTurn();
      return;
    }
    if (generating && hasContent && canSend) return send({ queue: true });
    if (generating) return stopTurn();
    send();
  };

  const mention = desktop && chatFolder && !briefing ? findMention(draft) : null;

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Escape' && briefing) {
      setBriefing(false);
      return;
    }
    const noModifiers = !event.metaKey && !event.ctrlKey && !event.altKey;
    const caretAtEnd = event.currentTarget.selectionStart === draft.length;
    if (mention && noModifiers && (mention.ghost || (mention.complete && draft.slice(mention.start + mention.typed.length).trim() === ''))) {
      if (event.key === 'Tab' || (event.key === 'ArrowRight' && caretAtEnd && mention.ghost)) {
        event.preventDefault();
        const completed = completeMention(draft, mention);
        const query = findMention(completed)?.triggerQuery;
        if (query) setDraft(completed);
        else {
          setBriefing(true);
          setDraft('');
        }
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.repeat) {
      event.preventDefault();
      if (recorder.recording) return void stopDictationAndSend();
      if (recorder.captureActive) return;
      if (desktop && generating && queued && !draft.trim() && inSendNow) {
        takeAndSendQueued(chatId);
        return;
      }
      send({ queue: modifierHeld(event, platform) });
      return;
    }
    if ((event.key === 'm' || event.key === 'M') && event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      recorder.toggle();
    }
  };

  const onChange = (value: string) => {
    const rest = desktop && chatFolder && !briefing ? briefingStart(value) : null;
    if (rest !== null) {
      setBriefing(true);
      setDraft(rest);
      return;
    }
    setDraft(value);
  };

  const addFiles = async (list: File[]) => {
    const seen = new Set<string>();
    const nextImages: ComposerImage[] = [];
    const nextFiles: ComposerFile[] = [];
    for (const file of list) {
      const key = `${file.name}\u0000${file.size}\u0000${file.type}`;
      if (seen.has(key)) continue;
      seen.add(key);
      const kind = acceptanceOf(file);
      if (!kind) continue;
      try {
        const content = await readAs(file, kind);
        if (kind === 'image') nextImages.push({ url: content, name: file.name || 'image', type: file.type || 'image/*' });
        else nextFiles.push({ name: file.name, content, type: file.type || 'text/plain', size: file.size });
      } catch {
        // An unreadable file is skipped.
      }
    }
    if (nextImages.length) setImages((current) => [...current, ...nextImages].slice(0, MAX_IMAGES));
    if (nextFiles.length) setFiles((current) => [...current, ...nextFiles].slice(0, MAX_FILES));
    return nextImages.length + nextFiles.length;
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
      setImages((current) => [...current, { url: `data:${type};base64,${clipboard.image!.dataBase64}`, name: `pasted-image.${type === 'image/jpeg' ? 'jpg' : 'png'}`, type }].slice(0, MAX_IMAGES));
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
  const sendTitle = generating
    ? sendsQueuedNow
      ? 'Send now'
      : hasContent && canSend
        ? 'Queue until this turn ends · Enter again to send now'
        : 'Stop'
    : briefing
      ? 'Hand this brief to Roduzazed'
      : 'Send';
  const showsStop = generating && !hasContent && !sendsQueuedNow;
  const sendDisabled = !(generating || (hasContent && canSend));
  const placeholder = briefing
    ? 'What should be true when this is done?'
    : canSend
      ? surface === 'side'
        ? folder
          ? 'What are we doing next?'
          : 'What are we talking about?'
        : 'What should we do next?'
      : hasAnyProvider()
        ? 'Choose a model to start chatting…'
        : 'Connect a model provider to start chatting…';
  const micTitle = recorder.recording
    ? 'Stop recording (Ctrl+M)'
    : recorder.requesting
      ? 'Cancel microphone request'
      : recorder.stopping
        ? 'Preparing voice message'
        : recorder.transcribing
          ? 'Transcribing voice message'
          : recorder.hasProvider
            ? 'Record voice message (transcribed via OpenRouter) — Ctrl+M'
            : 'Choose a transcription model in the key menu';
  const wouldQueue = generating && hasContent && canSend && !briefing && !recorder.captureActive && !mention?.ghost;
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
      <QuestionStrip chatId={chatId} />
      <ApprovalBar chatId={chatId} compact={compact} />
      {speechState && ['loading', 'speaking', 'error'].includes(speechState.status) && (
        <div className="composer-speech" role="status">
          <span>{speechState.status === 'loading' ? 'Preparing voice playback' : speechState.status === 'speaking' ? 'Reading assistant response' : speechState.error || 'Speech playback failed'}</span>
          <button type="button" title="Stop voice playback" onClick={() => window.dispatchEvent(new CustomEvent(TTS_STOP_EVENT))}>
            stop
          </button>
        </div>
      )}
      {queued && (
        <div className="composer-queued" data-testid="queued-row">
          <span className="composer-queued-label">Queued</span>
          <span className="composer-queued-preview" title={queued.preview}>
            {queued.preview || 'Follow-up ready'}
          </span>
          <button type="button" title="Send now and interrupt this turn" onClick={() => takeAndSendQueued(chatId)}>
            Send now
          </button>
          <button type="button" title="Remove queued message" aria-label="Remove queued message" onClick={() => dropQueuedSend(chatId)}>
            ✕
          </button>
        </div>
      )}
      {briefing && (
        <div className="composer-briefing" role="note">
          <strong>Takeover with Roduzazed</strong> <span>Optional: Tell Roduzazed what you want ultimately delivered.</span>
          <button type="button" title="Cancel briefing" onClick={() => setBriefing(false)}>
            Cancel
          </button>
        </div>
      )}
      {(images.length > 0 || files.length > 0 || chips.length > 0) && (
        <div className="composer-attachments" data-testid="composer-attachments">
          {images.map((image, index) => (
            <span key={`i${index}`} className="composer-thumb">
              <img src={image.url} alt={image.name} />
              <button type="button" title="Remove image" aria-label="Remove image" onClick={() => setImages((current) => current.filter((_, i) => i !== index))}>
                ✕
              </button>
            </span>
          ))}
          {files.map((file, index) => (
            <span key={`f${index}`} className="attachment-chip">
              {file.name}
              <button type="button" title="Remove file" aria-label="Remove file" onClick={() => setFiles((current) => current.filter((_, i) => i !== index))}>
                ✕
              </button>
            </span>
          ))}
          {chips.map((chip) => (
            <span key={chip} className="attachment-chip attachment-path" title={chip}>
              {chip.split('/').filter(Boolean).pop() ?? chip}
              <button type="button" title="Remove" aria-label="Remove" onClick={() => actions.removeChatChip(chatId, chip)}>
                ✕
              </button>
            </span>
          ))}
          {images.length >= MAX_IMAGES && <span className="composer-cap">max 4 images</span>}
          {files.length >= MAX_FILES && <span className="composer-cap">max {MAX_FILES} files</span>}
        </div>
      )}
      {recorder.error && (
        <div className="composer-mic-error" role="alert">
          {recorder.error}
        </div>
      )}
      <div className="composer-box">
        {recorder.captureActive ? (
          <VoiceStage status={recorder.status} seconds={recorder.seconds} stream={recorder.stream} />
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
          {desktop && desktopFolder && surface !== 'side' && (
            <button
              type="button"
              className={`composer-yolo${yolo ? ' composer-yolo-on' : ''}`}
              data-testid="yolo-chip"
              title={yolo ? 'YOLO mode active (Auto-Approve)' : 'Safe mode active (Require Approval)'}
              onClick={() => setChatYolo(chatId, !yolo)}
            >
              {yolo ? 'YOLO' : 'SAFE'}
            </button>
          )}
          {desktop && surface === 'side' && (
            <button type="button" className={`composer-yolo${yolo ? ' composer-yolo-on' : ''}`} data-testid="yolo-chip" title={yolo ? 'YOLO mode active (Auto-Approve)' : 'Safe mode active (Require Approval)'} onClick={() => setChatYolo(chatId, !yolo)}>
              {yolo ? 'Y' : 'S'}
            </button>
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
