// The database lock: one changing vorka run at a time per database path.
#pragma once

// Takes an exclusive advisory lock on "<dbpath>/vorka.lock", held until
// the process ends (the kernel drops it then, so none can go stale).
// 0; -1 after "error: database is locked by another vorka process" when
// another run holds it, or after an error naming the lock file when it
// cannot be opened.
int db_lock();
