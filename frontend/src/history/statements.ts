// Prepared statements of one open database, made once per text and always
// run with bound parameters.
import type { Database } from './engine';
import type { Bindable, Row } from './values';

type Statement = ReturnType<Database['prepare']>;

export class Statements {
  private readonly prepared = new Map<string, Statement>();

  constructor(readonly db: Database) {}

  private statement(sql: string): Statement {
    let found = this.prepared.get(sql);
    if (!found) {
      found = this.db.prepare(sql);
      this.prepared.set(sql, found);
    }
    return found;
  }

  /** Runs a statement that returns no rows; answers how many rows it changed. */
  run(sql: string, bind: readonly Bindable[] = []): number {
    const statement = this.statement(sql);
    try {
      if (bind.length > 0) statement.bind(bind as Bindable[]);
      statement.step();
    } finally {
      statement.reset(true);
    }
    return this.db.changes();
  }

  all(sql: string, bind: readonly Bindable[] = []): Row[] {
    const statement = this.statement(sql);
    const rows: Row[] = [];
    try {
      if (bind.length > 0) statement.bind(bind as Bindable[]);
      while (statement.step()) rows.push(statement.get({}) as Row);
    } finally {
      statement.reset(true);
    }
    return rows;
  }

  first(sql: string, bind: readonly Bindable[] = []): Row | null {
    return this.all(sql, bind)[0] ?? null;
  }

  /** Runs `work` in one transaction: committed when it returns, rolled back when it throws. */
  transaction<T>(work: () => T): T {
    this.db.exec('BEGIN');
    try {
      const result = work();
      this.db.exec('COMMIT');
      return result;
    } catch (error) {
      this.db.exec('ROLLBACK');
      throw error;
    }
  }

  finalize(): void {
    for (const statement of this.prepared.values()) statement.finalize();
    this.prepared.clear();
  }
}
