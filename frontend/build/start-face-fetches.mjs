// The start view's Latin face files, asked for by a small inline script at the top of the built
// page's <head>, while the first script still loads. As each file comes in, the script makes its
// face from the bytes (the engine decodes and checks the file as the face is made), in the time
// the page's thread would otherwise wait for the first script; the first script then adds those
// faces before the page's first style (src/theme/startFaces.ts).
// The script leaves what it got as `quorvexStartFaces` on the window: `files` maps each file's
// address to a promise of its bytes (null if it could not be had), `bytes` holds those come in,
// and `faces` the faces made from them, each with the family and descriptors it was made with.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

/** The files, by their names in the @fontsource packages. */
export const START_FACE_FETCHES = [
  'geist-latin-400-normal.woff2',
  'geist-latin-600-normal.woff2',
  'geist-latin-700-normal.woff2',
  'geist-mono-latin-400-normal.woff2',
];

/**
 * @typedef {{ family: string, descriptors: { style: string, weight: string, display: string, unicodeRange: string } }} FaceOfFile
 */

/**
 * The family and descriptors @fontsource's style sheet declares for one of its files
 * (e.g. `geist-latin-400-normal.woff2`), read from the sheet of that weight.
 * @param {string} file
 * @returns {FaceOfFile}
 */
export function declaredFace(file) {
  const match = /^(geist(?:-mono)?)-.*-(\d+)-normal\.woff2$/.exec(file);
  if (!match) throw new Error(`${file} is not a start face file`);
  const require = createRequire(import.meta.url);
  const sheet = readFileSync(require.resolve(`@fontsource/${match[1]}/${match[2]}.css`), 'utf8');
  const rule = [...sheet.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => body).find((body) => body.includes(`./files/${file})`));
  if (!rule) throw new Error(`@fontsource/${match[1]}/${match[2]}.css declares no face for ${file}`);
  const value = (/** @type {string} */ name) => new RegExp(`${name}:\\s*([^;]+);`).exec(rule)?.[1].trim() ?? '';
  return {
    family: value('font-family').replace(/^'|'$/g, ''),
    descriptors: { style: value('font-style'), weight: value('font-weight'), display: value('font-display'), unicodeRange: value('unicode-range') },
  };
}

/**
 * The inline script for these built paths (relative to the page), each with the face its file is made into.
 * @param {string[]} paths
 * @param {FaceOfFile[]} faces
 */
export function startFaceFetchScript(paths, faces) {
  return `
      (function () {
        var files = {};
        var bytes = {};
        var faces = {};
        var declared = ${JSON.stringify(faces)};
        try {
          ${JSON.stringify(paths)}.forEach(function (path, index) {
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
                var face = declared[index];
                if (data && face && typeof FontFace !== 'undefined') {
                  try {
                    faces[url] = { face: new FontFace(face.family, data, face.descriptors), family: face.family, descriptors: face.descriptors };
                  } catch (e) {}
                }
                return data;
              });
          });
        } catch (e) {}
        window.quorvexStartFaces = { files: files, bytes: bytes, faces: faces };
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
        const script = `<script>${startFaceFetchScript(paths, START_FACE_FETCHES.map(declaredFace))}</script>`;
        const charset = /<meta charset="[^"]*"\s*\/?>/i.exec(html);
        if (!charset) throw new Error('the page has no charset declaration to place the start face fetches after');
        const at = charset.index + charset[0].length;
        return `${html.slice(0, at)}\n    ${script}${html.slice(at)}`;
      },
    },
  };
}
