#!/usr/bin/env python3
"""Grows a thread of a workspace brain store to many turns by copying its stored turns.

usage: grow_thread.py <workspace-history.sqlite> <thread id> <turns wanted> [<template turns>]

The first <template turns> turns (all of them by default) are the ones copied. Every copy of a turn gets ids of its own (turn, events, tool calls, observations, traces), so the
core loads it as a distinct turn of the same thread. Used by the end-to-end benchmarks of long
transcripts.
"""
import sqlite3
import sys


def columns(db, table):
    return [row[1] for row in db.execute(f"PRAGMA table_info({table})")]


def main():
    path, thread_id, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
    template_count = int(sys.argv[4]) if len(sys.argv) > 4 else None
    db = sqlite3.connect(path)
    db.execute("PRAGMA foreign_keys = OFF")
    turns = db.execute(
        "SELECT id FROM turns WHERE thread_id = ? ORDER BY turn_index", (thread_id,)
    ).fetchall()
    if not turns:
        raise SystemExit(f"thread {thread_id} has no turns")
    template = [row[0] for row in turns][:template_count]
    existing = len(turns)
    top = db.execute("SELECT MAX(turn_index) FROM turns WHERE thread_id = ?", (thread_id,)).fetchone()[0] or 0
    tables = [row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
    child_tables = [t for t in tables if t.startswith("raw_event_observation") and "storage_id" in columns(db, t)]
    copies = 0
    index = top
    while existing + copies < wanted:
        for turn_id in template:
            if existing + copies >= wanted:
                break
            copies += 1
            index += 1
            suffix = f"-copy{copies}"
            turn_cols = columns(db, "turns")
            select = ", ".join(
                "id || ?" if c == "id" else ("?" if c == "turn_index" else c) for c in turn_cols
            )
            db.execute(
                f"INSERT INTO turns ({', '.join(turn_cols)}) SELECT {select} FROM turns WHERE id = ?",
                (suffix, index, turn_id),
            )
            event_cols = columns(db, "raw_events")
            renamed = {"storage_id", "id", "turn_id", "tool_call_id"}
            select = ", ".join(
                f"CASE WHEN {c} IS NULL OR {c} = '' THEN {c} ELSE {c} || ?1 END" if c in renamed else c
                for c in event_cols
            )
            storage_ids = [r[0] for r in db.execute("SELECT storage_id FROM raw_events WHERE turn_id = ?", (turn_id,))]
            db.execute(
                f"INSERT INTO raw_events ({', '.join(event_cols)}) SELECT {select} FROM raw_events WHERE turn_id = ?2",
                (suffix, turn_id),
            )
            for table in child_tables:
                cols = columns(db, table)
                select = ", ".join("storage_id || ?1" if c == "storage_id" else c for c in cols)
                for storage_id in storage_ids:
                    db.execute(
                        f"INSERT INTO {table} ({', '.join(cols)}) SELECT {select} FROM {table} WHERE storage_id = ?2",
                        (suffix, storage_id),
                    )
            if "model_call_traces" in tables:
                cols = columns(db, "model_call_traces")
                select = ", ".join(f"{c} || ?1" if c in ("storage_id", "turn_id") else c for c in cols)
                db.execute(
                    f"INSERT INTO model_call_traces ({', '.join(cols)}) SELECT {select} FROM model_call_traces WHERE turn_id = ?2",
                    (suffix, turn_id),
                )
    db.commit()
    total = db.execute("SELECT COUNT(*) FROM turns WHERE thread_id = ?", (thread_id,)).fetchone()[0]
    print(total)


if __name__ == "__main__":
    main()
