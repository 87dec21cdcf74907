// The transcript's blocks as views: the user's message, an assistant (or
// Roduzazed) block with its rows, live chrome, provider cards and usage line,
// and a system message. Each redraws only when its items' signatures change;
// only a block that may still stream listens to the chat's live slots.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { isObject, isRoduzazedSessionCard, itemSignature, metaOf, text, type FeedItem } from '../../../feed/feedItem';
import { findPreset } from '../../../llm/endpoints';
import { llmSettingsController } from '../../../llm/LlmProvider';
import { providerErrorHeading, providerErrorText } from '../../../llm/providerErrors';
import { useLiveSlotSelector } from '../../../turn/liveSlots';
import { isCreditsError, isNoEndpointError } from '../../../turn/hostTurn/hostTurnContext';
import { openReplyLink, MessageText } from './MessageMarkdown';
import { CopyButton, MessageActions, useFeedView } from './MessageActions';
import { blockModel, blockReasoning, blockText, blockUsage, isSettledBlock, modelShortName, userShownText, type Block } from './blocks';
import { bodySegments, hasBody } from './blockBody';
import { SessionCard } from './roduzazed/SessionCard';
import { preparingLabel, preparingPhase } from './streaming';
import { ActivityStrip, MutationRow } from './tools/ToolActivity';
import { longUsage, shortUsage } from './usage';

const signatures = new WeakMap<Block, string>();

/** The signature a block view compares: its role, id and every item's signature (blocks are frozen, so it is worked out once per block). */
export function blockSignature(block: Block): string {
  let signature = signatures.get(block);
  if (signature === undefined) {
    signature = `${block.role}|${block.id}|${block.items.map((item) => itemSignature(item)).join('\u0003')}`;
    signatures.set(block, signature);
  }
  return signature;
}

/** The same block: the same object, or one with the same signature. */
export const sameBlock = (a: Block, b: Block) => a === b || blockSignature(a) === blockSignature(b);

const isRoduzazedMessage = (item: FeedItem | undefined) => {
  const meta = metaOf(item);
  return meta.viaRoduzazed === true || meta.humanProxy === true || meta.actor === 'roduzazed';
};

// User messages.

export const UserMessage = memo(
  function UserMessage({ block }: { block: Block }) {
    const view = useFeedView();
    const item = block.items[0];
    const content = typeof item.content === 'string' ? item.content : '';
    const { text: shown, fileNames } = userShownText(content);
    const attachments = Array.isArray(metaOf(item).attachments)
      ? (metaOf(item).attachments as unknown[]).filter(isObject).map((entry) => ({ name: text(entry.name), lines: typeof entry.lineCount === 'number' ? entry.lineCount : null }))
      : fileNames.map((name) => ({ name, lines: null as number | null }));
    const images = Array.isArray(item.images) ? (item.images as unknown[]) : [];
    const body = useRef<HTMLDivElement | null>(null);
    const [tall, setTall] = useState(false);
    const [expanded, setExpanded] = useState(false);
    useLayoutEffect(() => {
      if (body.current) setTall(body.current.scrollHeight > 116);
    }, [shown]);
    const proxy = view.roduzazedLocked || isRoduzazedMessage(item);
    const toggle = () => tall && setExpanded((value) => !value);
    return (
      <div className="message message-user" data-testid="user-message">
        <div className="message-label">
          {proxy && <span className="roduzazed-mark" aria-hidden="true" />}
          {proxy ? 'Roduzazed' : 'You'}
        </div>
        <div
          ref={body}
          className={`message-user-body${tall && !expanded ? ' message-collapsed' : ''}`}
          tabIndex={tall ? 0 : undefined}
          onClick={toggle}
          onKeyDown={(event) => {
            if (event.key === 'Enter' || event.key === ' ') {
              event.preventDefault();
              toggle();
            }
          }}
        >
          {/* What the user typed is shown as typed: markdown would eat the asterisks of a glob and join the lines. */}
          <p className="message-user-text">{shown}</p>
          {images.length > 0 && (
            <div className="message-images">
              {images.map((image, index) => {
                const url = typeof image === 'string' ? image : isObject(image) ? text(image.url) : '';
                return url ? <ImageThumb key={index} url={url} /> : null;
              })}
            </div>
          )}
        </div>
        {tall && (
          <button type="button" className="message-toggle" onClick={toggle}>
            {expanded ? 'Show less' : 'Show more'}
          </button>
        )}
        {attachments.length > 0 && (
          <div className="message-attachments">
            {attachments.map((entry, index) => (
              <span key={index} className="attachment-chip">
                {entry.name || 'attached file'}
                {entry.lines !== null && <span className="attachment-lines">{entry.lines}l</span>}
              </span>
            ))}
          </div>
        )}
        <MessageActions copyText={content} messageId={item.id} rewind />
      </div>
    );
  },
  (a, b) => sameBlock(a.block, b.block),
);

function ImageThumb({ url }: { url: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return <img className="message-image" src={url} alt="" width={80} height={80} onError={() => setFailed(true)} />;
}

// System messages.

export const SystemMessage = memo(
  function SystemMessage({ block }: { block: Block }) {
    const item = block.items[0];
    const content = typeof item.content === 'string' ? item.content : '';
    if (metaOf(item).specialtyKind === 'prep_notice' || metaOf(item).specialtyKind === 'prep_failure') return null;
    if (isRoduzazedSessionCard(item)) return <SessionCard item={item} />;
    return (
      <div className="message message-system" data-testid="system-message">
        <div className="message-label">System</div>
        <div className="message-system-body">{content}</div>
        <MessageActions copyText={content} messageId={item.id} />
      </div>
    );
  },
  (a, b) => sameBlock(a.block, b.block),
);

// Assistant blocks.

/** A text row; `listen` subscribes it to the chat's reply slot (a row that may still stream). */
function TextRow({ item, settled, listen }: { item: FeedItem; settled: boolean; listen: boolean }) {
  const { chatId } = useFeedView();
  const slot = useLiveSlotSelector(listen ? chatId : '', (record) => (record.assistant && record.assistant.id === item.id ? record.assistant : null));
  const content = slot ? slot.content : typeof item.content === 'string' ? item.content : '';
  const meta = metaOf(item);
  const streaming = (meta.pending === true || meta.streaming === true) && !settled && !(slot?.ingestClosed ?? false);
  if (!content.trim()) return null;
  return (
    <div className="message-text" data-streaming={streaming ? 'true' : 'false'}>
      <MessageText text={content} streaming={streaming} />
    </div>
  );
}

/** The reasoning of a reply that no longer streams: a folded section the user opens to read it. */
function ReasoningSection({ texts }: { texts: readonly string[] }) {
  return (
    <details className="message-reasoning-section" data-testid="reasoning-section">
      <summary>Reasoning</summary>
      <div className="message-reasoning-text">
        {texts.map((value, index) => (
          <MessageText key={index} text={value} streaming={false} plain />
        ))}
      </div>
    </details>
  );
}

function StreamingReasoning({ item }: { item: FeedItem | null }) {
  const { chatId } = useFeedView();
  const slot = useLiveSlotSelector(chatId, (record) => record.reasoning?.content ?? '');
  const value = (slot || (typeof item?.content === 'string' ? item.content : '')).trim();
  const box = useRef<HTMLDivElement | null>(null);
  const stuck = useRef(true);
  useEffect(() => {
    const element = box.current;
    if (element && stuck.current) element.scrollTop = element.scrollHeight;
  }, [value]);
  if (!value) return null;
  return (
    <div
      ref={box}
      className="message-reasoning"
      data-testid="streaming-reasoning"
      onScroll={(event) => {
        const element = event.currentTarget;
        stuck.current = element.scrollHeight - element.scrollTop - element.clientHeight <= 8;
      }}
    >
      <MessageText text={value} streaming plain />
    </div>
  );
}

function PreparingIndicator({ model }: { model: string }) {
  const { chatId } = useFeedView();
  const stamps = useLiveSlotSelector(chatId, (record) => `${record.miseProofAt ?? ''}|${record.providerWaitStartedAt ?? ''}|${record.providerRetryAt ?? ''}`);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 250);
    return () => clearInterval(timer);
  }, []);
  const [proof, wait, retry] = stamps.split('|').map((part) => (part ? Number(part) : null));
  const label = preparingLabel(preparingPhase(now, proof, wait, retry !== null), model ? modelShortName(model) : '');
  return (
    <span className="live-preparing" key={label} data-testid="preparing-label">
      {label}
    </span>
  );
}

function ProviderCard({ error }: { error: string }) {
  if (isCreditsError(error)) {
    const fromOpenRouter = error.startsWith('vantor.credits_required:OpenRouter') || error.startsWith('OpenRouter error (402 ');
    const settings = llmSettingsController().get();
    const preset = fromOpenRouter ? undefined : findPreset(settings.customProvider);
    const source = fromOpenRouter ? 'OpenRouter' : preset?.label || 'The connected endpoint';
    const link = fromOpenRouter
      ? { href: 'https://openrouter.ai/settings/credits', label: 'Add OpenRouter credits' }
      : preset && (preset as { creditsUrl?: string }).creditsUrl
        ? { href: (preset as { creditsUrl?: string }).creditsUrl!, label: `Add ${preset.label} credits` }
        : null;
    return (
      <div className="provider-card" data-testid="provider-card">
        <div className="provider-card-kicker">402 · Payment required</div>
        <div className="provider-card-title">Credits required</div>
        <p>{source} refused this call. Quorvex did not fail — the account has no remaining balance.</p>
        {link && (
          <a href={link.href} className="chat-link" onClick={(event) => (event.preventDefault(), openReplyLink(link.href))}>
            {link.label}
          </a>
        )}
      </div>
    );
  }
  if (isNoEndpointError(error)) {
    return (
      <div className="provider-card" data-testid="provider-card">
        <div className="provider-card-kicker">404 · No endpoint</div>
        <div className="provider-card-title">No provider available</div>
        <p>The provider had no host that could serve this request. Quorvex did not fail.</p>
      </div>
    );
  }
  const heading = providerErrorHeading(error);
  return (
    <div className="provider-card" data-testid="provider-card">
      <div className="provider-card-kicker">{heading.kicker}</div>
      <div className="provider-card-title">{heading.title}</div>
      {/* A failure kept in its machine words (a turn read back from the store) reads as the live card read it. */}
      <p>{providerErrorText(error, error)}</p>
    </div>
  );
}

function toolRowsText(block: Block): string {
  return block.items
    .filter((item) => item.type === 'tool')
    .map((item) => `${text(item.label) || text(item.name)}${item.status ? ` (${item.status})` : ''}`)
    .join('\n');
}

function BlockBody({ block, settled, listen }: { block: Block; settled: boolean; listen: boolean }) {
  const view = useFeedView();
  const segments = useMemo(() => bodySegments(block.rows, settled, block.role !== 'roduzazed'), [block, settled]);
  return (
    <div className="message-body">
      {segments.map((segment) =>
        segment.kind === 'text' ? (
          <TextRow key={segment.item.id} item={segment.item} settled={settled} listen={listen} />
        ) : segment.kind === 'mutation' ? (
          <MutationRow key={segment.row.id} row={segment.row} settled={settled} />
        ) : (
          <ActivityStrip key={segment.key} rows={segment.rows} root={view.root} chatId={view.chatId} settled={settled} />
        ),
      )}
    </div>
  );
}

export const AssistantBlock = memo(
  /**
   * An assistant or Roduzazed block. `live` is set for the blocks of the running
   * turn's tail; `runModel` is the run's model, given to the active block only.
   */
  function AssistantBlock({ block, active, live: tail, runModel, adornment }: { block: Block; active: boolean; live: boolean; runModel: string; adornment: FeedItem | null }) {
    const view = useFeedView();
    const settled = isSettledBlock(block);
    const model = blockModel(block, active ? runModel : '');
    // A settled block of the history never streams again: it does not listen to the live slots.
    const listen = tail || !settled;
    const slotChat = listen ? view.chatId : '';
    const streamingHere = useLiveSlotSelector(slotChat, (record) =>
      Boolean(record.assistant && record.assistant.content.trim() && block.rows.some((item) => item.id === record.assistant!.id)),
    );
    const body = hasBody(block.rows) || streamingHere;
    const reasoningSlot = useLiveSlotSelector(active ? view.chatId : '', (record) => Boolean(record.reasoning?.content.trim()));
    const hasReasoning = Boolean(adornment) || (active && reasoningSlot);
    const pending = block.items.some((item) => item.role === 'assistant' && (metaOf(item).pending === true));
    const running = block.items.some((item) => item.type === 'tool' && item.status === 'running');
    const live = !settled && (pending || running || active);
    const stopped = settled && block.items.some((item) => metaOf(item).stopped === true);
    // A reply cut off when the app quit says so; one the user stopped says that.
    const stopLine = (stopped && block.items.map((item) => (metaOf(item).stopped === true ? text(metaOf(item).error) : '')).find(Boolean)) || 'Stopped by you.';
    const error = settled && !stopped ? block.items.map((item) => text(metaOf(item).error)).find(Boolean) ?? '' : '';
    const usage = settled ? blockUsage(block) : null;
    const copy = blockText(block) || toolRowsText(block);
    const roduzazed = block.role === 'roduzazed';
    const reasoning = blockReasoning(block);
    return (
      <div className={`message message-assistant${roduzazed ? ' message-roduzazed' : ''}`} data-testid="assistant-block" data-block-settled={settled ? 'true' : 'false'}>
        <div className="message-head">
          <span className="message-label">{roduzazed ? 'Roduzazed' : modelShortName(model)}</span>
          <MessageActions copyText={copy} messageId={block.items[0]?.id ?? block.id} readText={blockText(block)} />
        </div>
        {reasoning.length > 0 && <ReasoningSection texts={reasoning} />}
        {body && <BlockBody block={block} settled={settled} listen={listen} />}
        {!settled && hasReasoning && <StreamingReasoning item={adornment} />}
        {live && (
          <div className="live-indicator" data-testid="live-indicator">
            {body || hasReasoning ? <span className="live-dots" aria-label="Working"><i /><i /><i /></span> : <PreparingIndicator model={model} />}
          </div>
        )}
        {stopped && <p className="message-stopped">{stopLine}</p>}
        {error && <ProviderCard error={error} />}
        {usage && (
          <div className="message-usage" data-testid="usage-line" title={view.laneForm ? longUsage(usage) : undefined}>
            <span>{view.laneForm ? shortUsage(usage) : longUsage(usage)}</span>
            <CopyButton text={copy} />
          </div>
        )}
      </div>
    );
  },
  (a, b) => a.active === b.active && a.live === b.live && a.runModel === b.runModel && a.adornment === b.adornment && sameBlock(a.block, b.block),
);
