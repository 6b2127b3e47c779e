// The executable's entry: runs one job on the real platform.
int main() { return 0; }
