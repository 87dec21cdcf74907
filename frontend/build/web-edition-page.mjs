// The browser edition's own page: the same page shell and main module as the window's, built a
// second time for outside the desktop shell (`QUORVEX_PAGE_BUILD=web-edition vite build`). That build is
// written beside the window's, under web/ (which the app's asset table leaves out):
// web/edition.html and its files under web/edition/. Whatever serves the build as the browser
// edition answers web/edition.html for the page's addresses (scripts/serve-web); the window's
// page, its files and its start stay as the first build wrote them.
//
// Outside the desktop shell `isDesktopShell()` is false on every call, so this build writes the
// call as `false`: the desktop's branches fold away, and what only they import (the core's lanes,
// side chats, Roduzazed desk, Remote Control hosting...) leaves the browser edition's first script.

export const WEB_EDITION_BUILD = 'web-edition';
export const WEB_EDITION_PAGE = 'web/edition.html';
export const WEB_EDITION_FOLDER = 'web/edition';
/** The policy file of a build with the browser edition's page (build/page-policy.mjs). */
export const WEB_EDITION_POLICY_FILE = 'web/page-policy.json';

// A module that takes isDesktopShell from the core bridge ("./bridge", "../core/bridge", ...).
const IMPORTS_DESKTOP_CHECK = /import\s*\{[^}]*\bisDesktopShell\b[^}]*\}\s*from\s*['"](?:\.\/|(?:\.\.\/)+(?:core\/)?)bridge['"]/;
const DESKTOP_CHECK_CALL = /\bisDesktopShell\(\)/;

/**
 * A module's code with every call of the bridge's `isDesktopShell()` written as `false`, or null
 * when it has none (the bridge itself, which defines it, is left as it is).
 * @param {string} code
 * @param {string} id
 * @returns {string | null}
 */
export function withDesktopCheckFolded(code, id) {
  if (/\/src\/core\/bridge\.ts$/.test(id) || !id.includes('/src/') || id.includes('/node_modules/')) return null;
  if (!IMPORTS_DESKTOP_CHECK.test(code) || !DESKTOP_CHECK_CALL.test(code)) return null;
  return code.replace(new RegExp(DESKTOP_CHECK_CALL.source, 'g'), 'false');
}

/**
 * The web edition build's steps: the desktop check folded in the page's own modules, and the page
 * shell written as web/edition.html (its addresses stay relative to the root, where it is served).
 * @returns {import('vite').Plugin[]}
 */
export function webEditionPage() {
  return [
    {
      name: 'quorvex-web-edition-desktop-check',
      enforce: 'pre',
      transform(code, id) {
        const folded = withDesktopCheckFolded(code, id.split('?')[0]);
        return folded === null ? null : { code: folded, map: null };
      },
    },
    {
      name: 'quorvex-web-edition-page',
      enforce: 'post',
      apply: 'build',
      generateBundle(_options, bundle) {
        const page = bundle['index.html'];
        if (!page) throw new Error('the web edition build made no index.html');
        delete bundle['index.html'];
        page.fileName = WEB_EDITION_PAGE;
        bundle[WEB_EDITION_PAGE] = page;
      },
    },
  ];
}
