// The markdown preview: GitHub-flavoured markdown, raw HTML not rendered,
// links opened in the system browser (http, https and mailto only).
import type { MouseEvent } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';

import { openExternalUrl } from '../../../workspace/tools/osActions';
import { externalAddress } from './tabLabels';

const plugins = [remarkGfm];

const components: Components = {
  a({ href, children, node: _node, ...rest }) {
    const address = externalAddress(href);
    const open = (event: MouseEvent) => {
      event.preventDefault();
      if (address) openExternalUrl(address).catch((error) => console.warn('[desktop] open external url failed:', error));
    };
    return (
      <a {...rest} href={address ?? undefined} onClick={open} title={address ?? undefined} rel="noreferrer">
        {children}
      </a>
    );
  },
};

export function MarkdownPreview({ content }: { content: string }) {
  return (
    <div className="markdown-preview" data-testid="markdown-preview">
      <ReactMarkdown remarkPlugins={plugins} skipHtml components={components}>
        {content}
      </ReactMarkdown>
    </div>
  );
}
