// The addresses a reply's link may lead to: web and mail addresses only (an
// in-page "#" link leads nowhere).
const SAFE_SCHEMES = /^(https?:|mailto:)/i;

export const isSafeReplyLink = (href: string | undefined): boolean => {
  const address = (href ?? '').trim();
  return address !== '' && !address.startsWith('#') && SAFE_SCHEMES.test(address);
};
