// Links of a reply open in the system browser, and only web and mail addresses do.
import { openExternalUrl } from '../../../workspace/tools/osActions';

const SAFE_SCHEMES = /^(https?:|mailto:)/i;

/** Opens a reply's link in the system browser; only http, https and mailto addresses (an in-page "#" link does nothing). */
export function openReplyLink(href: string | undefined): void {
  const address = (href ?? '').trim();
  if (!address || address.startsWith('#') || !SAFE_SCHEMES.test(address)) return;
  openExternalUrl(address).catch(() => {});
}

export const isSafeReplyLink = (href: string) => SAFE_SCHEMES.test(href.trim()) && !href.trim().startsWith('#');
