// Message and reasoning text as markdown with GitHub's extensions: raw HTML
// is never rendered, links and images open in the system browser only,
// fenced blocks are plain text with Copy (and Run or Open), inline commands
// can run, and colour codes get a swatch. A streaming text renders its
// committed part as markdown and its tail as it is. Loaded on demand
// (MessageMarkdown.tsx).
import { Children, isValidElement, memo, useEffect, useState, type ReactNode } from 'react';
import type { Components } from 'react-markdown';

import { copyText } from '../../common/clipboard';
import { ContextMenu, type ContextMenuItem } from '../../common/ContextMenu';
import { localFileUrl } from '../../../core/bridge';
import { SafeMarkdown } from '../../../markdown/SafeMarkdown';
import { useWorkspaceSelector } from '../../../workspace/store';
import { isImagePath, isWorkspacePathText, withoutLineSuffix } from '../../../workspace/tools/chatPaths';
import { fenceKind, isKnownCommand, languageOfClass, normalizeShownCommand, openButtonTitle, PROSE_START_SET, runButtonTitle, scanCommands } from '../../../workspace/tools/chatCommands';
import { openExternalUrl } from '../../../workspace/tools/osActions';
import { canRunInOsTerminal, canRunInWindow, runCommandInOsTerminal, runCommandInWindow, useRunningChatCommand } from '../../../turn/commands/chatCommandRunner';
import { openReplyLink } from './replyLinks';
import { fenceTailCode, splitStreaming } from './streaming';

// Runnable commands and colour swatches in prose.

function commandMenu(command: string, close: () => void): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  if (canRunInOsTerminal()) items.push({ label: 'Run in Terminal', action: () => void runCommandInOsTerminal(command).then(logFailure) });
  if (canRunInWindow()) items.push({ label: items.length ? 'Run in Quorvex' : 'Run', action: () => void runCommandInWindow(command).then(logFailure) });
  items.push({ label: 'Copy', action: () => void copyText(command) });
  void close;
  return items;
}

function logFailure(answer: { ok: boolean; error?: string }): void {
  if (!answer.ok && answer.error) console.warn('[chat-command]', answer.error);
}

function InlineCommand({ command }: { command: string }) {
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        type="button"
        className="chat-inline-command"
        title={runButtonTitle(command)}
        onClick={() => void (canRunInOsTerminal() ? runCommandInOsTerminal(command) : runCommandInWindow(command)).then(logFailure)}
        onContextMenu={(event) => {
          event.preventDefault();
          setMenuAt({ x: event.clientX, y: event.clientY });
        }}
      >
        {command}
      </button>
      {menuAt && <ContextMenu x={menuAt.x} y={menuAt.y} items={commandMenu(command, () => setMenuAt(null))} onClose={() => setMenuAt(null)} label="Command menu" />}
    </>
  );
}

const SWATCH = /#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{4}|[0-9a-fA-F]{3})\b/g;

/** A colour code as CSS: 3 and 4 digit forms doubled digit by digit. */
export function swatchColour(code: string): string {
  const digits = code.slice(1);
  if (digits.length === 3 || digits.length === 4) return `#${digits.split('').map((d) => d + d).join('')}`;
  return code;
}

function decorateString(value: string, key: string): ReactNode[] {
  const commands = scanCommands(value, PROSE_START_SET);
  if (commands.length === 0) return swatches(value, key);
  // The text as words and the white space between them; commands are word ranges.
  const pieces = value.split(/(\s+)/);
  const wordAt: number[] = [];
  pieces.forEach((piece, index) => {
    if (piece && !/^\s+$/.test(piece)) wordAt.push(index);
  });
  const out: ReactNode[] = [];
  let cursor = 0;
  let n = 0;
  for (const command of commands) {
    const first = wordAt[command.start];
    const last = wordAt[command.end - 1];
    if (first === undefined || last === undefined) continue;
    const raw = pieces.slice(first, last + 1).join('');
    const at = raw.indexOf(command.command);
    if (at < 0) continue;
    out.push(...swatches(pieces.slice(cursor, first).join('') + raw.slice(0, at), `${key}-t${n++}`));
    out.push(<InlineCommand key={`${key}-c${n++}`} command={command.command} />);
    const after = raw.slice(at + command.command.length);
    if (after) out.push(after);
    cursor = last + 1;
  }
  out.push(...swatches(pieces.slice(cursor).join(''), `${key}-t${n++}`));
  return out;
}

function swatches(value: string, key: string): ReactNode[] {
  if (!value) return [];
  const out: ReactNode[] = [];
  let last = 0;
  let n = 0;
  for (const match of value.matchAll(SWATCH)) {
    const at = match.index ?? 0;
    if (at > last) out.push(value.slice(last, at));
    out.push(
      <span key={`${key}-s${n++}`} className="chat-colour-code">
        <span className="chat-colour-swatch" style={{ background: swatchColour(match[0]) }} aria-hidden="true" />
        {match[0]}
      </span>,
    );
    last = at + match[0].length;
  }
  if (last < value.length) out.push(value.slice(last));
  return out;
}

function decorate(children: ReactNode): ReactNode {
  return Children.map(children, (child, i) => (typeof child === 'string' ? decorateString(child, `d${i}`) : child));
}

// Code.

function codeText(children: ReactNode): { text: string; language: string } {
  const first = Children.toArray(children)[0];
  if (isValidElement(first)) {
    const props = first.props as { className?: string; children?: ReactNode };
    return { text: String(Children.toArray(props.children).join('')).replace(/\n$/, ''), language: languageOfClass(props.className ?? '') };
  }
  return { text: String(Children.toArray(children).join('')), language: '' };
}

function CodeBlock({ text, language, plain }: { text: string; language: string; plain: boolean }) {
  const [copied, setCopied] = useState(false);
  const [opening, setOpening] = useState(false);
  const [failure, setFailure] = useState('');
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const running = useRunningChatCommand();
  const kind = plain ? null : fenceKind(language, text);
  const command = normalizeShownCommand(text);
  const runner = kind === 'shell' && (canRunInOsTerminal() || canRunInWindow());
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), 1200);
    return () => clearTimeout(timer);
  }, [copied]);
  useEffect(() => {
    if (!failure) return undefined;
    const timer = setTimeout(() => setFailure(''), 3200);
    return () => clearTimeout(timer);
  }, [failure]);
  const openMenu = (x: number, y: number) => setMenuAt({ x, y });
  const items: ContextMenuItem[] = [];
  if (canRunInOsTerminal()) items.push({ label: 'Run in Terminal', action: () => void runCommandInOsTerminal(command).then((a) => !a.ok && setFailure(a.error ?? '')) });
  if (canRunInWindow()) items.push({ label: items.length ? 'Run in Quorvex' : 'Run', action: () => void runCommandInWindow(command).then((a) => !a.ok && setFailure(a.error ?? '')) });
  items.push({ label: 'Copy', action: () => void copyText(command) });
  return (
    <div
      className="chat-code-block"
      data-fence-kind={kind ?? 'code'}
      onClick={runner ? (event) => openMenu(event.clientX, event.clientY) : undefined}
      onContextMenu={
        runner
          ? (event) => {
              event.preventDefault();
              openMenu(event.clientX, event.clientY);
            }
          : undefined
      }
    >
      <pre>
        <code>{text}</code>
      </pre>
      {!plain && (
        <div className="chat-code-actions" onClick={(event) => event.stopPropagation()}>
          {runner && (
            <button type="button" title={runButtonTitle(command)} onClick={(event) => openMenu(event.clientX, event.clientY)}>
              {running && running === command ? 'Running…' : 'Run'}
            </button>
          )}
          {kind === 'url' && (
            <button
              type="button"
              title={openButtonTitle(text)}
              onClick={() => {
                setOpening(true);
                openExternalUrl(text.trim())
                  .catch(() => {})
                  .finally(() => setOpening(false));
              }}
            >
              {opening ? 'Opening…' : 'Open'}
            </button>
          )}
          <button
            type="button"
            title="Copy block"
            onClick={() => {
              void copyText(text).then(() => setCopied(true));
            }}
          >
            {copied ? 'Copied' : 'Copy'}
          </button>
        </div>
      )}
      {failure && <span className="chat-code-failure">{failure}</span>}
      {menuAt && <ContextMenu x={menuAt.x} y={menuAt.y} items={items} onClose={() => setMenuAt(null)} label="Run menu" />}
    </div>
  );
}

function InlineCode({ text }: { text: string }) {
  const root = useWorkspaceSelector((s) => (s.desktopWorkspace?.active ? (s.desktopWorkspace.rootPath ?? '') : ''));
  if (/^https?:\/\/\S+$/i.test(text)) {
    return (
      <a href={text} className="chat-link" onClick={(event) => (event.preventDefault(), openReplyLink(text))}>
        <code>{text}</code>
      </a>
    );
  }
  if (isKnownCommand(text)) return <InlineCommand command={normalizeShownCommand(text)} />;
  if (isWorkspacePathText(text)) {
    const path = withoutLineSuffix(text);
    if (isImagePath(path) && root) {
      const absolute = path.startsWith('/') && !path.startsWith(root) ? `${root.replace(/\/+$/, '')}${path}` : path.startsWith('/') ? path : `${root.replace(/\/+$/, '')}/${path.replace(/^\.\//, '')}`;
      const source = localFileUrl(absolute);
      if (source) return <WorkspaceImage src={source} caption={path.split('/').pop() ?? path} />;
    }
    return <code className="chat-path">{text}</code>;
  }
  return <code>{text}</code>;
}

function WorkspaceImage({ src, caption }: { src: string; caption: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return (
    <span className="chat-image-preview">
      <img src={src} alt={caption} onError={() => setFailed(true)} />
      <span className="chat-image-caption">{caption}</span>
    </span>
  );
}

function components(plain: boolean): Components {
  const wrap = (Tag: 'p' | 'li' | 'td' | 'th' | 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6' | 'blockquote' | 'strong' | 'em' | 'del') =>
    function Decorated({ children }: { children?: ReactNode }) {
      return <Tag>{plain ? children : decorate(children)}</Tag>;
    };
  return {
    a: ({ href, children }) => (
      <a
        href={href}
        className="chat-link"
        title={href}
        onClick={(event) => {
          event.preventDefault();
          openReplyLink(href);
        }}
      >
        {children}
      </a>
    ),
    img: ({ src, alt }) => {
      const address = String(src ?? '');
      if (isWorkspacePathText(address) && isImagePath(address)) return <InlineCode text={address} />;
      // Remote images are not fetched into the page: they open in the browser.
      return (
        <a href={address} className="chat-link chat-image-link" onClick={(event) => (event.preventDefault(), openReplyLink(address))}>
          {alt || address}
        </a>
      );
    },
    pre: ({ children }) => {
      const { text, language } = codeText(children);
      return <CodeBlock text={text} language={language} plain={plain} />;
    },
    code: ({ children, className }) => {
      const text = String(Children.toArray(children).join(''));
      if (className || text.includes('\n')) return <code className={className}>{children}</code>;
      return plain ? <code>{text}</code> : <InlineCode text={text} />;
    },
    p: wrap('p'),
    li: wrap('li'),
    td: wrap('td'),
    th: wrap('th'),
    h1: wrap('h1'),
    h2: wrap('h2'),
    h3: wrap('h3'),
    h4: wrap('h4'),
    h5: wrap('h5'),
    h6: wrap('h6'),
    blockquote: wrap('blockquote'),
    strong: wrap('strong'),
    em: wrap('em'),
    del: wrap('del'),
  };
}

const RICH = components(false);
const PLAIN = components(true);

/** Markdown of one settled text; re-rendered only when the text changes. */
export const MarkdownText = memo(function MarkdownText({ text, plain = false }: { text: string; plain?: boolean }) {
  return <SafeMarkdown text={text} components={plain ? PLAIN : RICH} />;
});

/** The committed text in paragraph chunks, so a growing reply re-parses only its last chunk. */
export function chunkCommitted(text: string): string[] {
  const chunks: string[] = [];
  let current = '';
  let inFence = false;
  for (const line of text.split('\n')) {
    if (/^ {0,3}(`{3,}|~{3,})/.test(line)) inFence = !inFence;
    if (!inFence && line.trim() === '' && current.trim() !== '') {
      chunks.push(current);
      current = '';
      continue;
    }
    current += `${line}\n`;
  }
  if (current.trim() !== '') chunks.push(current);
  return chunks;
}

export default function MessageTextRenderer({ text, streaming, plain = false }: { text: string; streaming: boolean; plain?: boolean }) {
  if (!streaming) return <MarkdownText text={text} plain={plain} />;
  const split = splitStreaming(text);
  const chunks = chunkCommitted(split.committed);
  return (
    <>
      {chunks.map((chunk, index) => (
        <MarkdownText key={index} text={chunk} plain={plain} />
      ))}
      {split.tail &&
        (split.fence ? (
          <div className="chat-code-block chat-code-streaming">
            <pre>
              <code>{fenceTailCode(split.tail)}</code>
            </pre>
          </div>
        ) : (
          <p className="chat-stream-tail">{split.tail}</p>
        ))}
    </>
  );
}
