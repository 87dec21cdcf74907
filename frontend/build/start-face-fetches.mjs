// The start view's Latin face files, asked for by a small inline script at the top of the built
// page's <head>, while the first script still loads: by the time that script runs, their bytes
// are in, and it makes the faces from them before the page's first style (src/theme/startFaces.ts).
// The script leaves what it got as `quorvexStartFaces` on the window: `files` maps each file's
// address to a promise of its bytes (null if it could not be had), `bytes` holds those come in.

/** The files, by their names in the @fontsource packages. */
export const START_FACE_FETCHES = [
  'geist-latin-400-normal.woff2',
  'geist-latin-600-normal.woff2',
  'geist-latin-700-normal.woff2',
  'geist-mono-latin-400-normal.woff2',
];

/**
 * The inline script for these built paths (relative to the page).
 * @param {string[]} paths
 */
export function startFaceFetchScript(paths) {
  return `
      (function () {
        var files = {};
        var bytes = {};
        try {
          ${JSON.stringify(paths)}.forEach(function (path) {
            var url = new URL(path, document.baseURI).href;
            files[url] = fetch(url)
              .then(function (response) {
                return response.ok ? response.arrayBuffer() : null;
              })
              .catch(function () {
                return null;
              })
              .then(function (data) {
                bytes[url] = data;
                return data;
              });
          });
        } catch (e) {}
        window.quorvexStartFaces = { files: files, bytes: bytes };
      })();
    `;
}

/** @returns {import('vite').Plugin} */
export function startFaceFetches() {
  return {
    name: 'quorvex-start-face-fetches',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        // Only the app's page draws the start view; other pages built with this configuration
        // (the end-to-end suite's fixtures) are left as they are.
        if (ctx.path !== '/index.html') return html;
        const paths = START_FACE_FETCHES.map((name) => {
          const asset = Object.values(ctx.bundle ?? {}).find(
            (item) => item.type === 'asset' && (item.names ?? []).includes(name),
          );
          if (!asset) throw new Error(`start face file ${name} is not in the build`);
          return `./${asset.fileName}`;
        });
        const script = `<script>${startFaceFetchScript(paths)}</script>`;
        const charset = /<meta charset="[^"]*"\s*\/?>/i.exec(html);
        if (!charset) throw new Error('the page has no charset declaration to place the start face fetches after');
        const at = charset.index + charset[0].length;
        return `${html.slice(0, at)}\n    ${script}${html.slice(at)}`;
      },
    },
  };
}
