// What kind of shell command the window is about to run: its intent, the
// outside service's tool it uses, whether it keeps running or needs an
// interactive terminal, and the clean-up before a run.
import { detectPackageScript, type PackageScript } from './packageScripts';

export interface CommandClassification {
  intent: string;
  provider: string;
  providerOperation: string;
  providerRisk: string;
  longRunning: boolean;
  spawnModality: 'pty_interactive' | 'pty_server' | 'pipe_finite';
  interactive: boolean;
  stdinPolicy: 'closed' | 'open';
  autoConfirmOnBlock: false;
  kind: 'server' | 'interactive' | 'command';
  dedupeKey: string;
  packageScript: PackageScript | null;
}

const SEP = '(?:^|[;&|]\\s*)';
const END = '(?=\\s|$|[;&|])';
const NPX = '(?:npx\\s+)?';
const RUN = '(?:run\\s+)?';
const PM = '(?:npm|pnpm|yarn|bun)';

/** A family of command forms, each matching at the start of the command or after ;, &, | or &&. */
function family(...forms: string[]): RegExp {
  return new RegExp(`${SEP}(?:${forms.join('|')})`, 'i');
}

const SERVER_FORMS = [
  `${PM}\\s+${RUN}(?:dev|start|serve|storybook)${END}`,
  `${NPX}vite${END}(?!\\s+build)`,
  `${NPX}webpack-dev-server${END}`,
  `${NPX}storybook\\s+(?:dev|serve|start)${END}`,
  `${NPX}(?:next|astro|remix|webpack|nuxt|svelte-kit)\\s+(?:dev|serve|start)${END}`,
  `${NPX}(?:expo|react-native)\\s+start${END}`,
  `${NPX}ng\\s+serve${END}`,
  `${NPX}vue-cli-service\\s+serve${END}`,
  `prisma\\s+studio${END}`,
  `firebase\\s+emulators:start${END}`,
  `rails\\s+(?:s|server)${END}`,
  `python3?\\s+-m\\s+http\\.server${END}`,
  `docker\\s+compose\\s+up${END}`,
];
const ALONE = '(?=\\s*(?:$|[;&|]))';
const AUTH_FORMS = [
  `firebase\\s+login${END}`,
  `gh\\s+auth\\s+login${END}`,
  `npm\\s+login${END}`,
  `pnpm\\s+login${END}`,
  `yarn\\s+npm\\s+login${END}`,
  `vercel\\s+login${END}`,
  `wrangler\\s+login${END}`,
  `netlify\\s+login${END}`,
];
const SESSION_FORMS = [`ssh${END}`, `psql${END}`, `mysql${END}`, `redis-cli${END}`, `node${ALONE}`, `python3?${ALONE}`, `irb${END}`, `rails\\s+console${END}`];

const PATTERNS = {
  server: family(...SERVER_FORMS),
  interactive: family(...AUTH_FORMS, ...SESSION_FORMS),
  inspect: family(`(?:cat|grep|rg|head|tail|find)${END}`),
  prepare: family(
    `npm\\s+(?:install|i|ci)${END}`,
    `pnpm\\s+(?:install|i)${END}`,
    `yarn\\s+(?:install|add)${END}`,
    `bun\\s+install${END}`,
    `pip3?\\s+install${END}`,
    `composer\\s+install${END}`,
    `bundle\\s+install${END}`,
  ),
  verify: family(
    `${PM}\\s+${RUN}(?:build|test|lint|typecheck)${END}`,
    `${NPX}(?:tsc|eslint|vite|next|astro)${END}[^;&|]*(?:--noEmit|\\sbuild${END})`,
    `pytest${END}`,
    `python3?\\s+-m\\s+pytest${END}`,
    `go\\s+test${END}`,
    `cargo\\s+(?:test|build|check)${END}`,
    `deno\\s+check${END}`,
    `mypy${END}`,
    `pyright${END}`,
    `ruff\\s+check${END}`,
    `bundle\\s+exec\\s+rspec${END}`,
    `rails\\s+test${END}`,
    `php\\s+artisan\\s+test${END}`,
    `make\\s+(?:build|test)${END}`,
  ),
  verifyWord: /\b(?:lint|typecheck|tsc|eslint|test|pytest|rspec|go test|cargo test)\b/i,
  deploy: family(
    `${NPX}firebase\\s+deploy${END}`,
    `${PM}\\s+${RUN}deploy${END}`,
    `(?:vercel|netlify|wrangler)\\s+deploy${END}`,
    `gcloud\\s+(?:run\\s+)?deploy${END}`,
  ),
  confirmLive: /\b(?:curl|open)\b|hosting:channel:list|vercel\s+inspect/i,
  repoReview: family(`git\\s+(?:status|diff|log|branch|remote|ls-remote)${END}`, `gh\\s+pr\\s+(?:status|checks)${END}`, `gh\\s+run\\s+list${END}`),
  publishCode: family(`git\\s+add${END}[\\s\\S]*?(?:&&|;)\\s*git\\s+commit${END}[\\s\\S]*?(?:&&|;)\\s*git\\s+push${END}`),
  stop: family(`lsof${END}[\\s\\S]*\\b(?:kill|xargs)\\b`, `(?:pkill|kill|killall)${END}`),
  monitor: family(`tail\\s+-f${END}`, `docker\\s+logs\\s+-f${END}`, `journalctl\\s+-f${END}`, `watch${END}`),
  auth: family(...AUTH_FORMS),
  session: family(...SESSION_FORMS),
  network: family(`(?:curl|wget|ping|dig|nslookup|host)${END}`),
  environment: family(
    `(?:node|npm|pnpm|yarn|bun|python|python3|pip|pip3|go|cargo|ruby|bundle|docker|firebase|vercel|wrangler|gcloud|gh)\\s+(?:--version|-v|version)${END}`,
    `which\\s+\\S+`,
    `command\\s+-v\\s+\\S+`,
  ),
  service: family(`docker\\s+compose\\s+ps${END}`, `docker\\s+ps${END}`, `kubectl\\s+get${END}`, `systemctl\\s+status${END}`, `brew\\s+services\\s+list${END}`),
  migration: family(`prisma\\s+migrate${END}`, `rails\\s+db:migrate${END}`, `alembic\\s+upgrade${END}`, `sequelize\\s+db:migrate${END}`, `knex\\s+migrate${END}`, `typeorm\\s+migration`),
};

const PROVIDER_TOOLS = ['gh', 'glab', 'firebase', 'wrangler', 'cloudflare', 'vercel', 'stripe', 'aws', 'railway', 'gcloud', 'supabase', 'netlify', 'fly', 'render', 'heroku'];
const PROVIDER_PATTERN = new RegExp(`${SEP}(?:npx\\s+)?(${PROVIDER_TOOLS.join('|')})${END}`, 'i');
const PROVIDER_NAMES: Record<string, string> = { gh: 'github', glab: 'gitlab', wrangler: 'cloudflare', cloudflare: 'cloudflare' };

const words = (list: string) => new RegExp(`\\b(?:${list.split(' ').join('|')})\\b`);

const OPERATION_WORDS = {
  auth: words('login auth sso'),
  deploy: /\bdeploy\b|\bhosting:\w+|\bpages\s+deploy\b|\bworkers\s+deploy\b/,
  logs: words('log logs tail event events'),
  status: /\b(?:status|check|checks|inspect|describe|info|whoami|ps)\b|\b(?:projects|apps|sites|services)\s+list\b/,
  env: words('env secret secrets config var vars'),
  stripeBillingNoun: /\b(?:subscriptions?|invoices?|payment[_ ]intents?|payment[_ ]links?|checkout|refunds?|prices?|products?|coupons?|tax[_ ]rates?)\b/,
  stripeBillingVerb: words('create update delete cancel refund capture confirm expire void finalize pay'),
  stripeDataNoun: /\b(?:customers?|accounts?|payment[_ ]methods?|metadata)\b/,
  stripeDataVerb: words('create update delete attach detach'),
  stripeLookup: words('list retrieve search get'),
  dataMutation: words('create update delete remove set unset put apply write push'),
  lookup: words('list ls get retrieve search show view'),
};

/** The outside service a command uses, what it does with it and how risky that is. */
export function providerOf(command: string): { provider: string; operation: string; risk: string } {
  const match = PROVIDER_PATTERN.exec(command);
  if (!match) return { provider: '', operation: '', risk: '' };
  const tool = match[1].toLowerCase();
  const provider = PROVIDER_NAMES[tool] ?? tool;
  const lower = command.toLowerCase();
  let operation = 'provider_command';
  if (OPERATION_WORDS.auth.test(lower)) operation = 'auth';
  else if (OPERATION_WORDS.deploy.test(lower)) operation = 'deploy';
  else if (OPERATION_WORDS.logs.test(lower)) operation = 'logs';
  else if (OPERATION_WORDS.status.test(lower)) operation = 'status';
  else if (OPERATION_WORDS.env.test(lower)) operation = 'env_or_secret';
  else if (provider === 'stripe' && OPERATION_WORDS.stripeBillingNoun.test(lower) && OPERATION_WORDS.stripeBillingVerb.test(lower)) operation = 'billing_mutation';
  else if (provider === 'stripe' && OPERATION_WORDS.stripeDataNoun.test(lower) && OPERATION_WORDS.stripeDataVerb.test(lower)) operation = 'data_mutation';
  else if (provider === 'stripe' && OPERATION_WORDS.stripeLookup.test(lower)) operation = 'resource_lookup';
  else if (OPERATION_WORDS.dataMutation.test(lower)) operation = 'data_mutation';
  else if (OPERATION_WORDS.lookup.test(lower)) operation = 'resource_lookup';
  const risk =
    operation === 'billing_mutation'
      ? 'billing_write'
      : ['data_mutation', 'env_or_secret', 'deploy'].includes(operation)
        ? 'write'
        : operation === 'auth'
          ? 'auth'
          : 'read';
  return { provider, operation, risk };
}

const PROVIDER_INTENTS: Record<string, string> = {
  auth: 'auth_flow',
  deploy: 'deploy_app',
  logs: 'provider_logs',
  status: 'provider_status',
  env_or_secret: 'provider_env_or_secret',
  billing_mutation: 'provider_billing_mutation',
  data_mutation: 'provider_data_mutation',
  resource_lookup: 'provider_resource_lookup',
};

function intentOf(command: string, script: PackageScript | null, operation: string): string {
  if (script?.lifecycle === 'persistent_server') return 'run_app';
  if (script?.lifecycle === 'finite_verification') return 'verify_project';
  if (script?.lifecycle === 'finite_publish') return 'deploy_app';
  const has = (name: keyof typeof PATTERNS) => PATTERNS[name].test(command);
  if (has('publishCode')) return 'publish_code_change';
  if (has('prepare') && has('verify')) return 'prepare_and_verify_project';
  if (has('deploy') && PATTERNS.confirmLive.test(command)) return 'deploy_and_confirm_live';
  if (has('verify') && /&&|;/.test(command) && PATTERNS.verifyWord.test(command)) return 'quality_gate';
  if (has('stop')) return 'stop_app';
  if (has('server')) return 'run_app';
  if (has('auth')) return 'auth_flow';
  if (has('session')) return 'interactive_session';
  if (has('deploy')) return 'deploy_app';
  if (has('migration')) return 'database_migration';
  if (operation && PROVIDER_INTENTS[operation]) return PROVIDER_INTENTS[operation];
  const order: [keyof typeof PATTERNS, string][] = [
    ['verify', 'verify_project'],
    ['repoReview', 'repo_change_review'],
    ['monitor', 'process_monitor'],
    ['network', 'network_check'],
    ['service', 'service_status'],
    ['environment', 'environment_check'],
    ['inspect', 'inspect_content'],
    ['prepare', 'prepare_project'],
  ];
  for (const [name, intent] of order) if (has(name)) return intent;
  return 'terminal_command';
}

const collapse = (command: string) => command.replace(/\s+/g, ' ').trim();

function dedupeKeyOf(command: string): string {
  const cleaned = collapse(command.replace(/[12]>&[12]/g, ' '));
  const cds = Array.from(cleaned.matchAll(/(?:^|[;&|]\s*)cd\s+("[^"]*"|'[^']*'|[^\s;&|]+)\s*(?:&&|;)/g));
  const folder = cds.length ? cds[cds.length - 1][1].replace(/^["']|["']$/g, '') : '.';
  const server = PATTERNS.server.exec(cleaned);
  const part = server ? server[0].replace(/^[;&|\s]+/, '') : cleaned;
  return `::${folder}::${collapse(part).toLowerCase()}`;
}

export function classifyCommand(command: string): CommandClassification {
  const line = String(command ?? '').trim();
  const packageScript = detectPackageScript(line);
  const provider = providerOf(line);
  const intent = intentOf(line, packageScript, provider.operation);
  const longRunning =
    packageScript?.lifecycle === 'persistent_server' || PATTERNS.server.test(line) || intent === 'deploy_app' || intent === 'deploy_and_confirm_live';
  const interactiveIntent = ['auth_flow', 'interactive_session', 'provider_env_or_secret'].includes(intent);
  const spawnModality =
    interactiveIntent || PATTERNS.interactive.test(line)
      ? 'pty_interactive'
      : longRunning || ['run_app', 'deploy_app', 'deploy_and_confirm_live', 'process_monitor'].includes(intent)
        ? 'pty_server'
        : 'pipe_finite';
  const interactive = spawnModality === 'pty_interactive';
  return {
    intent,
    provider: provider.provider,
    providerOperation: provider.operation,
    providerRisk: provider.risk,
    longRunning,
    spawnModality,
    interactive,
    stdinPolicy: spawnModality === 'pipe_finite' ? 'closed' : 'open',
    autoConfirmOnBlock: false,
    kind: longRunning ? 'server' : interactive ? 'interactive' : 'command',
    dedupeKey: dedupeKeyOf(line),
    packageScript,
  };
}

// Clean-up before a run.

function isWorkingFolder(folder: string, cwd: string): boolean {
  const target = folder.replace(/^["']|["']$/g, '');
  if (target === '.' || target === './') return true;
  const base = cwd.replace(/\/+$/, '');
  if (!base) return false;
  if (target.replace(/\/+$/, '').toLowerCase() === base.toLowerCase()) return true;
  const last = base.split('/').filter(Boolean).pop() ?? '';
  return Boolean(last) && target.replace(/\/+$/, '') === last;
}

/** The command as it runs: a trailing "&" asks for background, cd steps into the working folder and trailing tail/head pipes and "2>&1" are dropped. */
export function normaliseCommandForRun(command: string, cwd = ''): { command: string; shellBackgroundRequested: boolean } {
  let line = String(command ?? '').trim();
  if (!line) return { command: '', shellBackgroundRequested: false };
  let background = false;
  if (/[^&>]&$/.test(line) || line === '&') {
    background = true;
    line = line.slice(0, -1).trim();
  }
  for (;;) {
    const match = /^cd\s+("[^"]*"|'[^']*'|[^\s;&|]+)\s*(?:&&|;)\s*/.exec(line);
    if (match && isWorkingFolder(match[1], cwd)) {
      line = line.slice(match[0].length).trim();
      continue;
    }
    const only = /^cd\s+("[^"]*"|'[^']*'|[^\s;&|]+)\s*$/.exec(line);
    if (only && isWorkingFolder(only[1], cwd)) line = '';
    break;
  }
  for (;;) {
    const next = line.replace(/\s*\|\s*(?:tail|head)(?:\s+(?:-n\s*\d+|-\d+))?\s*$/, '').replace(/\s*2>&1\s*$/, '');
    if (next === line) break;
    line = next;
  }
  return { command: line.trim(), shellBackgroundRequested: background };
}

const SCAFFOLD = /(?:^|[;&|]\s*)(?:(?:npm|pnpm|yarn)\s+create\s+\S+|npx\s+create-\S+|create-\S+)/i;

/** A scaffolder without --force or -f; create-vite gets --no-interactive, create-next-app --yes. */
export function adjustScaffoldFlags(command: string): string {
  let line = String(command ?? '');
  if (SCAFFOLD.test(line)) line = line.replace(/\s+(?:--force|-f)(?=\s|$)/g, '');
  const createVite = /(?:^|[;&|]\s*)(?:(?:npm|pnpm|yarn)\s+create\s+vite|npx\s+create-vite|create-vite)(?=[\s@]|$)/i;
  if (createVite.test(line) && !/--no-interactive\b/.test(line)) {
    line = line.includes(' -- ') ? line.replace(' -- ', ' -- --no-interactive ') : `${line} -- --no-interactive`;
  }
  const createNext = /(?:^|[;&|]\s*)(?:(?:npm|pnpm|yarn)\s+create\s+next-app|npx\s+create-next-app|create-next-app)(?=[\s@]|$)/i;
  if (createNext.test(line) && !/(?:^|\s)(?:-y|--yes)(?=\s|$)/.test(line)) line = `${line} --yes`;
  return line;
}
