// A library with a thread-local block of its own, loaded by dlopen: the
// loader allocates the block with malloc at each thread's first use of it.
extern "C" {
__thread char moduleBlock[32];
char* TouchModuleBlock() {
  moduleBlock[0] = 1;
  return moduleBlock;
}
}
