// A model's reply as markdown, as every view of the app draws it: GitHub's
// extensions (tables, task lists, strike-through, autolinks), and raw HTML
// never rendered. The desktop transcript and the phone page each give their
// own elements (links, images, code) on top; links must pass isSafeReplyLink.
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';

const PLUGINS = [remarkGfm];

export function SafeMarkdown({ text, components }: { text: string; components: Components }) {
  return (
    <Markdown remarkPlugins={PLUGINS} components={components} skipHtml>
      {text}
    </Markdown>
  );
}
