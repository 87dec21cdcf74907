// The desktop window's page: the same index.html with the window's entry (src/main.tsx) as its module
// script in place of the browser edition's first module (src/startEntry.ts). The window draws its start
// view from its first script, as the browser edition's shell does once its first module has asked for it.

export const BROWSER_EDITION_ENTRY = '/src/startEntry.ts';
export const WINDOW_ENTRY = '/src/main.tsx';

const moduleScript = (/** @type {string} */ source) => `<script type="module" src="${source}"></script>`;

/**
 * Swaps the page's module script for the window's entry before the build reads the page's scripts.
 * @returns {import('vite').Plugin}
 */
export function windowEntry() {
  return {
    name: 'quorvex-window-entry',
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        const browserEdition = moduleScript(BROWSER_EDITION_ENTRY);
        if (html.split(browserEdition).length !== 2) throw new Error(`index.html must load ${BROWSER_EDITION_ENTRY} as its one module script`);
        return html.replace(browserEdition, moduleScript(WINDOW_ENTRY));
      },
    },
  };
}
