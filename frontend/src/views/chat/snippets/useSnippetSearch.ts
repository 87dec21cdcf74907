// The stashed snippets the search text finds, read again on every change of
// the text or of the stash, and which of them is selected.
import { useEffect, useState } from 'react';

import { searchSnippets, type Snippet } from '../../../snippets/snippetCommands';
import { searchDelay } from '../../../snippets/snippetText';

export function useSnippetSearch(enabled: boolean, revision: number) {
  const [list, setList] = useState<Snippet[]>([]);
  const [query, setQuery] = useState('');
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!enabled) return undefined;
    let live = true;
    const run = () => {
      setLoading(true);
      searchSnippets(query).then(
        (found) => {
          if (!live) return;
          setList(found);
          setSelectedId((id) => (id && found.some((s) => s.id === id) ? id : null));
          setLoading(false);
        },
        () => {
          if (!live) return;
          setList([]);
          setLoading(false);
        },
      );
    };
    const wait = searchDelay(query);
    const timer = wait > 0 ? setTimeout(run, wait) : null;
    if (!timer) run();
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [enabled, query, revision]);

  return { list, setList, query, setQuery, selectedId, setSelectedId, loading };
}
