// The font families the themes name: Geist (interface and chat), Geist Mono
// (code), Spectral (serif chat text) and Noto Sans SC (Chinese in both chat stacks).
// Geist 400, 600 and 700 and Geist Mono 400, which the start view draws with,
// are registered by ./startFaces from their files' bytes instead.
import '@fontsource/geist/500.css';
import '@fontsource/geist-mono/500.css';
import '@fontsource/geist-mono/600.css';
import '@fontsource/geist-mono/700.css';
import '@fontsource/spectral/400.css';
import '@fontsource/spectral/500.css';
import '@fontsource/spectral/600.css';
import '@fontsource/noto-sans-sc/chinese-simplified-400.css';
import '@fontsource/noto-sans-sc/chinese-simplified-500.css';
