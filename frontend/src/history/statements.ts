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
    // Values read as a list and named here: reading a record asks the engine for every column's name on every row.
    const names = statement.getColumnNames();
    try {
      if (bind.length > 0) statement.bind(bind as Bindable[]);
      while (statement.step()) {
        const values = statement.get([]) as unknown[];
        const row: Row = {};
        for (let i = 0; i < names.length; i += 1) row[names[i]] = values[i];
        rows.push(row);
      }
    } finally {
      statement.reset(true);
    }
    return rows;
  }

  private readonly columns = new Map<string, string[]>();

  /**
   * Every row of `table` that `where` picks, in `orderBy` order, as records. The engine writes the rows
   * as one JSON text, read in one parse: far fewer crossings into the engine than a value at a time.
   */
  tableRows(table: string, where = '1 = 1', orderBy = '', bind: readonly Bindable[] = []): Row[] {
    let names = this.columns.get(table);
    if (!names) {
      names = this.all(`PRAGMA table_info(${table})`).map((row) => String(row.name));
      this.columns.set(table, names);
    }
    const fields = names.map((name) => `'${name}', "${name}"`).join(', ');
    const order = orderBy ? ` ORDER BY ${orderBy}` : '';
    const text = this.first(`SELECT json_group_array(json_object(${fields})${order}) AS rows FROM ${table} WHERE ${where}`, bind)?.rows;
    return typeof text === 'string' ? (JSON.parse(text) as Row[]) : [];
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
