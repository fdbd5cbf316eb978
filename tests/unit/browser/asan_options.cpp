// Qt WebEngine frees some of Chromium's own objects through a pointer to a
// smaller base, which AddressSanitizer reports as a type mismatch when a page
// closes. The code is the engine's, not ours, and the report aborts every
// browser test, so this one program leaves that single check off.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
