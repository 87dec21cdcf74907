// What the composer does with a send and with its box's keys, text, pastes
// and drops: a message sent or queued as a turn, a Lite takeover started or
// briefed, an interjection while Lite runs the chat; the queued follow-up sent
// at once, dictation stopped and sent, and the turn stopped.
import type { ClipboardEvent, Dispatch, DragEvent, KeyboardEvent, MouseEvent, MutableRefObject, SetStateAction } from 'react';

import type { useChatTurnActions } from '../../../turn/chatRuntime';
import { queueSend, sendQueuedNow, type QueuedSend } from '../../../turn/queuedSends';
import type { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { readClipboardPaths } from '../../../workspace/tools/osActions';
import { composeMessage, relativeToFolder, type Platform } from './composerMessage';
import { interjectLite, startLiteTakeover } from './composerLite';
import type { ComposerSurface } from './composerSurface';
import { sendKeysOptions, sendRouteOf } from './liteComposer';
import { briefingStart, completionFor, type Mention } from './roduzazedMention';
import type { useComposerAttachments } from './useComposerAttachments';
import type { ComposerLite } from './useComposerLite';
import type { useVoiceRecorder } from './voice/useVoiceRecorder';

type Attachments = ReturnType<typeof useComposerAttachments>;

export interface ComposerContext {
  chatId: string;
  surface: ComposerSurface;
  folder: string;
  desktop: boolean;
  desktopFolder: string;
  chatFolder: string;
  chips: readonly string[];
  draft: string;
  setDraft: Dispatch<SetStateAction<string>>;
  voiceUsed: boolean;
  setVoiceUsed: (used: boolean) => void;
  attachments: Pick<Attachments, 'images' | 'files' | 'setImages' | 'setFiles' | 'addFiles' | 'addImage'>;
  canSend: boolean;
  generating: boolean;
  queued: QueuedSend | null;
  inSendNow: boolean;
  hasContent: boolean;
  lite: ComposerLite;
  liteStarting: MutableRefObject<boolean>;
  recorder: ReturnType<typeof useVoiceRecorder>;
  runtime: ReturnType<typeof useChatTurnActions>;
  actions: ReturnType<typeof useWorkspaceActions>;
  platform: Platform;
}

export function composerSend(ctx: ComposerContext) {
  const { chatId, surface, folder, desktop, chatFolder, chips, draft, setDraft, voiceUsed, setVoiceUsed, canSend, generating, queued, inSendNow, hasContent, lite, liteStarting, recorder, runtime, actions, platform } = ctx;
  const { images, files, setImages, setFiles } = ctx.attachments;
  const { briefing, setBriefing } = lite;
  const interjecting = lite.mode === 'interject';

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
    // Sent off the queue, the message names its queued key.
    const run = (queuedKey?: string) =>
      runtime.sendMessage({ chatId, text: composed.text, images: composed.images ?? [], ...sendOptions, ...(queuedKey ? { queuedKey } : {}) });
    if (generating) queueSend(chatId, composed.text, composed.images ?? [], { ...sendOptions, metadata: composed.metadata }, run);
    else void run();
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

  return { send, stopDictationAndSend, stopTurn, onSendButton };
}

export interface ComposerInputParts {
  mention: Mention | null;
  setDragging: (dragging: boolean) => void;
  send: ReturnType<typeof composerSend>['send'];
  stopDictationAndSend: () => Promise<void>;
  stopTurn: () => void;
}

export function composerInputHandlers(ctx: ComposerContext, parts: ComposerInputParts) {
  const { chatId, desktop, desktopFolder, draft, setDraft, generating, queued, inSendNow, lite, recorder, actions, platform } = ctx;
  const { addFiles } = ctx.attachments;
  const { briefing, setBriefing } = lite;
  const { mention, setDragging, send, stopDictationAndSend, stopTurn } = parts;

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
    else if (clipboard.paths.length) {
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

  return { onKeyDown, onChange, onPaste, onDrop };
}
