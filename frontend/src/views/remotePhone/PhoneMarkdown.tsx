// An assistant's reply on the phone, drawn as the desktop draws it (the same
// markdown rules: no raw HTML, web and mail links only). Links open in a new
// tab of the phone's browser; images are not fetched into the page, they are
// links too; code is plain text. Loaded on demand (ThreadView.tsx).
import type { ReactNode } from 'react';
import type { Components } from 'react-markdown';

import { isSafeReplyLink } from '../../markdown/safeLinks';
import { SafeMarkdown } from '../../markdown/SafeMarkdown';

function PhoneLink({ href, children }: { href: string | undefined; children: ReactNode }) {
  if (!isSafeReplyLink(href)) return <span className="rcp-md-unlinked">{children}</span>;
  return (
    <a href={(href ?? '').trim()} target="_blank" rel="noopener noreferrer" className="rcp-md-link">
      {children}
    </a>
  );
}

const PHONE: Components = {
  a: ({ href, children }) => <PhoneLink href={href}>{children}</PhoneLink>,
  img: ({ src, alt }) => {
    const address = String(src ?? '');
    return <PhoneLink href={address}>{alt || address}</PhoneLink>;
  },
};

export default function PhoneMarkdown({ text }: { text: string }) {
  return (
    <div className="rcp-markdown">
      <SafeMarkdown text={text} components={PHONE} />
    </div>
  );
}
