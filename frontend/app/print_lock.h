// The printing lock: one flag for the process, taken by every printing path
// (window and listing printing, the session's echo to the printer, charts)
// before it opens a print job and given back when the job ends.
#pragma once

namespace kovawin {

// Takes the lock; false when another job holds it.
bool AcquirePrintLock();
bool IsPrintLocked();
void ReleasePrintLock();

}  // namespace kovawin
