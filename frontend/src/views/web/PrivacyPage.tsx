// The privacy and terms page of the web edition: what stays in the browser,
// where keys and work are sent, and what the desktop app reports.
import { BrandMark } from '../common/BrandMark';
import './web.css';

export function PrivacyPage() {
  return (
    <main className="privacy-page" aria-labelledby="privacy-heading">
      <div className="privacy-content">
        <header className="privacy-header">
          <BrandMark size={32} />
          <h1 id="privacy-heading">Privacy and terms</h1>
        </header>

        <section aria-labelledby="privacy-browser">
          <h2 id="privacy-browser">In the browser</h2>
          <p>
            A folder you open in the browser is copied into this site&apos;s private storage in your browser. Your threads and the history
            of changes are kept there too. Changes reach your folder only when they are committed to disk. Clearing this site&apos;s data in your
            browser removes all of it.
          </p>
          <p>
            Your messages, and the parts of your files the agent reads, go from your browser straight to the model provider you set up,
            under that provider&apos;s terms.
          </p>
          <p>
            Commands the browser cannot run itself are sent to our web server to run. A GitHub import or push goes through our web server
            to GitHub, with the files involved and your GitHub token.
          </p>
        </section>

        <section aria-labelledby="privacy-keys">
          <h2 id="privacy-keys">Keys</h2>
          <p>
            API keys and tokens you enter in the browser are held in memory for as long as the page is open and are never written to
            storage. Each is sent only to the service it belongs to.
          </p>
        </section>

        <section aria-labelledby="privacy-collected">
          <h2 id="privacy-collected">What we collect</h2>
          <p>Beyond what is described above, the browser edition collects nothing: no analytics and no tracking.</p>
          <p>
            The desktop app sends one small usage report for each chat message you send: an anonymous install id, the app version, the
            platform and whether a provider key was set. It never includes a key, your messages or your files. When you are signed in, it
            also tells our referral service that this install is in use. It checks our update service for new versions.
          </p>
        </section>

        <section aria-labelledby="privacy-terms">
          <h2 id="privacy-terms">Terms</h2>
          <p>
            Quorvex is provided as is, without warranty. You are responsible for the changes you apply to your files and for your use of
            the model providers you connect, including their costs.
          </p>
        </section>
      </div>
    </main>
  );
}
