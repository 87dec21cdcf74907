// The rendered HTML of a tab. The frame shows the file through the local
// file address (another origin than the page), so its scripts never run as
// the page and cannot reach the core.
import { localFileUrl } from '../../../workspace/tools/osActions';
import { absolutePathOf } from '../tree/treeText';

export function HtmlFrame({ root, path }: { root: string; path: string }) {
  const address = root ? localFileUrl(absolutePathOf(root, path)) : '';
  if (!address) return <p className="tab-message">Preview unavailable</p>;
  return <iframe className="html-frame" title="HTML preview" sandbox="allow-scripts allow-forms allow-popups allow-modals" src={address} />;
}
