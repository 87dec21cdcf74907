// One queue for every operation on the page's history files: each starts
// after the one before it settled, whether that succeeded or failed.

export class WriteQueue {
  private tail: Promise<void> = Promise.resolve();

  run<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }
}
