// A snippet's text as markdown (GitHub extensions, raw HTML not rendered);
// links open outside through the core, for http, https and mailto only.
import Markdown from 'react-markdown';
import remarkGfm from 'remark-gfm';

import { openExternalUrl } from '../../../workspace/tools/osActions';

export function isOpenableLink(href: string | undefined): boolean {
  if (!href) return false;
  try {
    const url = new URL(href);
    return url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'mailto:';
  } catch {
    return false;
  }
}

export default function SnippetMarkdown({ text }: { text: string }) {
  return (
    <Markdown
      remarkPlugins={[remarkGfm]}
      skipHtml
      components={{
        a: ({ href, children }) => (
          <a
            href={href}
            onClick={(event) => {
              event.preventDefault();
              if (isOpenableLink(href)) openExternalUrl(href!).catch(() => {});
            }}
          >
            {children}
          </a>
        ),
      }}
    >
      {text}
    </Markdown>
  );
}
