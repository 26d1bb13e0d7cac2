// The 7plus command: encodes files into 7PLUS parts and makes correction files.
#include <cstdio>

int main() {
  std::fputs("usage: 7plus FILE [-s N | -sp N | -sb N] [-y]\n", stderr);
  return 1;
}
