// Which GitHub repository a command names: an address in web or SSH form
// becomes the repository's canonical web address; failing that, the first
// word shaped like owner/name.

const NAME = '[A-Za-z0-9_.-]+';
const WEB_FORM = new RegExp(`^(?:git\\+)?(?:https?|git|ssh)://(?:[^@/]+@)?(?:www\\.)?github\\.com(?::\\d+)?/(${NAME})/(${NAME})/?(?:[?#].*)?$`, 'i');
const WEB_SUBPATH = new RegExp(`^(?:https?://)(?:www\\.)?github\\.com/(${NAME})/(${NAME})/(?:tree|blob|commit)/`, 'i');
const SSH_FORM = new RegExp(`^(?:[^@\\s]+@)?github\\.com:(${NAME})/(${NAME})/?$`, 'i');
const BARE_HOST = new RegExp(`^(?:www\\.)?github\\.com/(${NAME})/(${NAME})/?$`, 'i');
const OWNER_NAME = new RegExp(`^(${NAME})/(${NAME})$`);

function canonical(owner: string, name: string): string | null {
  const repo = name.replace(/\.git$/i, '');
  if (!repo || repo === '.' || repo === '..' || owner === '.' || owner === '..') return null;
  return `https://github.com/${owner}/${repo}`;
}

/** The canonical address of the repository a GitHub address names, or null. */
export function githubAddressOf(word: string): string | null {
  const text = word.trim();
  const match = WEB_FORM.exec(text) ?? WEB_SUBPATH.exec(text) ?? SSH_FORM.exec(text) ?? BARE_HOST.exec(text);
  return match ? canonical(match[1], match[2]) : null;
}

/** The repository among `words`: the first GitHub address, else the first owner/name word. */
export function githubRepoOf(words: readonly string[]): string | null {
  for (const word of words) {
    const address = githubAddressOf(word);
    if (address) return address;
  }
  for (const word of words) {
    const match = OWNER_NAME.exec(word.trim());
    if (match) {
      const address = canonical(match[1], match[2]);
      if (address) return address;
    }
  }
  return null;
}
