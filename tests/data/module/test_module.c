/* A module for the module loader's tests: one factory function. */
int pino_test_module_answer(void) { return 42; }
