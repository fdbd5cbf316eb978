// pinotaru: runs a Pinotaru script.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: pinotaru [-run] [-debug] [-linestop] [-security low|mid|high] SCRIPT.pnt\n");
    return 2;
  }
  std::fprintf(stderr, "pinotaru: the interpreter is not built yet\n");
  return 1;
}
