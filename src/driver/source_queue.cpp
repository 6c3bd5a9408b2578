// The source file queue.
