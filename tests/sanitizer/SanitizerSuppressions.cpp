#if defined(__SANITIZE_ADDRESS__)
// A test's locals are gone once its body returns, while the windows and
// models its fixture holds live on: a connection or callback that still
// reaches such a local writes into whatever stack frame is there then,
// harmless-looking in an unoptimised build and a crash in an optimised one.
// Every test binary keeps returned frames apart and reports such a use.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1";
}

// Samba's debug layer, which libsmbclient sets up with each new context,
// keeps its log file's name in a process-wide string and drops the old one
// unfreed: a fixed few bytes that LeakSanitizer would report at the end of
// every test that opens a share. The fast unwinder stops inside libtalloc
// (built without frame pointers), so the library is what can be named;
// nothing of ours allocates through it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libtalloc.so\n";
}
#endif

// ACE's futures look at their value pointer without the lock before they
// take it (double-checked locking); the value is whole before the pointer is
// stored, yet ThreadSanitizer reports each such look, in ACE's own code.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:ACE_Future_Rep\n";
}
#endif
