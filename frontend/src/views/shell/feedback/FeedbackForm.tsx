// Bug reports and feedback to the maker: a card opened from the brand menu, or the help docs'
// embedded pane (always open).
import { useContext, useEffect, useRef, useState, type FormEvent } from 'react';

import { ShellContext } from '../../common/ShellContext';
import {
  canSendFeedback,
  emailState,
  FEEDBACK_MAX_LENGTH,
  feedbackDiagnostics,
  sendFeedback,
  SENT_NOTICE_MS,
  type FeedbackDiagnostics,
} from '../../../updates/feedback';
import { webServiceBase } from '../../../updates/webService';
import './feedback.css';

type SendStatus = 'idle' | 'sending' | 'sent' | 'error';

const FALLBACK_ERROR = 'Something went wrong. Please try again.';
const NO_ADDRESS = "Feedback can't be sent: no web service address is set.";

export interface FeedbackFormProps {
  /** Inside the help docs: always open, no close button, "Clear" instead of "Cancel". */
  embedded?: boolean;
  /** The web service's base address; the core's setting unless given. */
  serviceBase?: () => Promise<string | null>;
}

function EmailNote({ email }: { email: string }) {
  const state = emailState(email);
  if (state === 'invalid') return <p className="feedback-note" data-state="invalid">That email doesn't look right. Fix it or leave it blank to stay anonymous.</p>;
  if (state === 'valid') return <p className="feedback-note" data-state="valid">Thanks — we can reply to that address.</p>;
  return (
    <p className="feedback-note" data-state="anonymous">
      You're currently in anonymous mode. <span>Add your email to get a reply.</span>
    </p>
  );
}

export function FeedbackForm({ embedded = false, serviceBase = webServiceBase }: FeedbackFormProps) {
  const themeLabel = useContext(ShellContext)?.chrome.themeLabel ?? '';
  const [open, setOpen] = useState(embedded);
  const [message, setMessage] = useState('');
  const [email, setEmail] = useState('');
  const [status, setStatus] = useState<SendStatus>('idle');
  const [errorText, setErrorText] = useState('');
  const { base, diagnostics } = useFeedbackTarget(serviceBase, themeLabel);
  const sentTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (sentTimer.current) clearTimeout(sentTimer.current);
  }, []);

  const close = () => {
    if (!embedded) setOpen(false);
  };

  useEscapeCloses(open && !embedded, setOpen);

  const sending = status === 'sending';
  const sendable = typeof base === 'string' && canSendFeedback(message, email, sending);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!sendable || typeof base !== 'string') return;
    setStatus('sending');
    setErrorText('');
    try {
      await sendFeedback(base, { message, email, diagnostics: diagnostics ?? { origin: 'desktop' } });
      setMessage('');
      setEmail('');
      setStatus('sent');
      sentTimer.current = setTimeout(() => {
        sentTimer.current = null;
        setStatus('idle');
        close();
      }, SENT_NOTICE_MS);
    } catch (reason) {
      setStatus('error');
      setErrorText(reason instanceof Error && reason.message ? reason.message : FALLBACK_ERROR);
    }
  };

  const cancel = () => {
    if (sending) return;
    if (embedded) {
      setMessage('');
      setEmail('');
      setErrorText('');
      if (status === 'error') setStatus('idle');
      return;
    }
    close();
  };

  if (!open) {
    return (
      <button type="button" className="brand-menu-item feedback-open" title="Report a bug or send feedback" onClick={() => setOpen(true)}>
        Report Bug or Feedback
      </button>
    );
  }

  return (
    <section className="feedback-card" data-embedded={embedded ? 'true' : 'false'} aria-label="Feedback">
      <header className="feedback-head">
        <h3>Feedback</h3>
        {!embedded && (
          <button type="button" className="feedback-close" aria-label="Close feedback" onClick={() => setOpen(false)}>
            ×
          </button>
        )}
      </header>
      <form onSubmit={(event) => void submit(event)}>
        <textarea
          className="feedback-message"
          placeholder="Drop anything — what happened, what you expected, what you saw."
          rows={embedded ? 5 : 3}
          value={message}
          onChange={(event) => setMessage(event.target.value.slice(0, FEEDBACK_MAX_LENGTH))}
        />
        <span className="feedback-count">
          {message.trim().length}/{FEEDBACK_MAX_LENGTH}
        </span>
        <input
          type="email"
          className="feedback-email"
          placeholder="your.email (optional)"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
        <EmailNote email={email} />
        {base === null && <p className="feedback-note" data-state="unavailable">{NO_ADDRESS}</p>}
        {status === 'error' && (
          <div className="feedback-error" role="alert">
            {errorText || FALLBACK_ERROR}
          </div>
        )}
        <div className="feedback-actions">
          <button type="button" onClick={cancel}>
            {embedded ? 'Clear' : 'Cancel'}
          </button>
          <button type="submit" disabled={!sendable}>
            {sending && <span className="spinner" aria-hidden="true" />}
            {sending ? 'Sending' : status === 'sent' ? 'Sent' : 'Send'}
          </button>
        </div>
      </form>
    </section>
  );
}

/** Where feedback goes (undefined while the core is asked; null when it names no service) and the diagnostics sent with it. */
function useFeedbackTarget(serviceBase: () => Promise<string | null>, themeLabel: string) {
  const [base, setBase] = useState<string | null | undefined>(undefined);
  const [diagnostics, setDiagnostics] = useState<FeedbackDiagnostics | null>(null);
  useEffect(() => {
    let live = true;
    serviceBase().then(
      (address) => live && setBase(address),
      () => live && setBase(null),
    );
    feedbackDiagnostics(themeLabel).then((record) => live && setDiagnostics(record), () => {});
    return () => {
      live = false;
    };
  }, [serviceBase, themeLabel]);
  return { base, diagnostics };
}

/** While `active`, Escape closes the card. */
function useEscapeCloses(active: boolean, setOpen: (open: boolean) => void): void {
  useEffect(() => {
    if (!active) return undefined;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && setOpen(false);
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [active]);
}
