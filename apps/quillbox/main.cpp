#include <cstdio>
#include <cstring>

// Placeholder entry point until the host program lands.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("quillbox 0.1.0");
    return 0;
  }
  std::puts("quillbox: no mail store support yet");
  return 0;
}
