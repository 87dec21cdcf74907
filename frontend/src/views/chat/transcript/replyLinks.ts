// Links of a reply open in the system browser, and only web and mail addresses do.
import { isSafeReplyLink } from '../../../markdown/safeLinks';
import { openExternalUrl } from '../../../workspace/tools/osActions';

/** Opens a reply's link in the system browser; only http, https and mailto addresses (an in-page "#" link does nothing). */
export function openReplyLink(href: string | undefined): void {
  if (!isSafeReplyLink(href)) return;
  openExternalUrl((href ?? '').trim()).catch(() => {});
}
