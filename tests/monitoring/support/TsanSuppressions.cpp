// ACE's futures look at their value pointer without the lock before they
// take it (double-checked locking). The value is built before the pointer is
// stored, under the lock, so a reader either waits or sees a whole value;
// ThreadSanitizer still reports every such look, in ACE's own code.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:ACE_Future_Rep\n";
}
#endif
